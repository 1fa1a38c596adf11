// Form bodies and query strings as the service reads them. Whatever values the client sends,
// the service reads back exactly those values: from a POST body the client's encoder wrote,
// from a GET target with its doubled "&", and the HTTP library agrees on the POST body. Any
// text at all decodes to fields that survive being encoded and decoded again unchanged.
//
// Input: the first byte picks the request, the rest are its values separated by NUL bytes;
// the whole input is also read as a form text of its own.

#include "protocol/ServiceRequests.h"
#include "protocol/WireText.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace qovane;
using qovane::service::FormFields;

namespace {

constexpr int requestCount = int(ServiceRequest::Registration) + 1;

QList<QString> valuesOf(std::string_view text) {
    QList<QString> values;
    while (true) {
        const std::size_t end = std::min(text.find('\0'), text.size());
        values.append(QString::fromUtf8(text.data(), qsizetype(end)));
        if (end == text.size())
            return values;
        text.remove_prefix(end + 1);
    }
}

// What the service should read: every catalogue field, a missing value read as empty.
FormFields expectedFields(const ServiceRequestEntry& entry, const QList<QString>& values) {
    FormFields fields;
    for (qsizetype i = 0; i < entry.fields.size(); ++i)
        fields.insert(entry.fields.at(i), values.value(i));
    return fields;
}

// The same body as the HTTP library reads it into request.params.
FormFields httplibFields(const std::string& body) {
    httplib::Params params;
    httplib::detail::parse_query_text(body, params);
    FormFields fields;
    for (const auto& [name, value] : params)
        fields.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    return fields;
}

void checkRequestRoundTrip(ServiceRequest request, const QList<QString>& values) {
    const ServiceRequestEntry& entry = serviceRequestEntry(request);
    const FormFields expected = expectedFields(entry, values);
    if (entry.method == HttpMethod::Post) {
        const std::string body = serviceFormBody(request, values).toStdString();
        FUZZ_CHECK(service::parseFormText(body) == expected);
        FUZZ_CHECK(httplibFields(body) == expected);
    } else {
        const QString url = serviceGetUrl(request, QStringLiteral("127.0.0.1:8080"), 1, values);
        FUZZ_CHECK(service::queryFieldsOf(url.toStdString()) == expected);
    }
}

void checkDecodedTextIsStable(std::string_view text) {
    const FormFields fields = service::parseFormText(text);
    QByteArray encoded;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += formUrlEncode(it.key()) + '=' + formUrlEncode(it.value());
    }
    FUZZ_CHECK(service::parseFormText(encoded.toStdString()) == fields);
    // Every field costs at least one byte of the text, and decoding never lengthens a value.
    FUZZ_CHECK(std::size_t(fields.size()) <= text.size());
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        FUZZ_CHECK(std::size_t(it.key().size() + it.value().size()) <= text.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkDecodedTextIsStable(text);
    if (size == 0)
        return 0;
    const auto request = static_cast<ServiceRequest>(data[0] % requestCount);
    checkRequestRoundTrip(request, valuesOf(text.substr(1)));
    return 0;
}
