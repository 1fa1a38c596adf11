#include "AbusedService.h"
#include "RawHttp.h"

#include "protocol/ServiceRequests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace qovane::testing {
namespace {

std::string repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

bool isClientError(int status) {
    return status >= 400 && status < 500;
}

// Sends a request and counts its answer; answers the status.
int send(const std::string& request, bool (*expected)(int) = isClientError) {
    const int status = statusOf(exchangeOnce(AbusedService::instance().port(), request));
    AbusedService::instance().count(status, expected(status));
    return status;
}

TEST(HostileRequests, MalformedRequestsAreRefusedWithAClientError) {
    const std::string check = std::string(scripts) + "netcheckqv61032.php";
    struct Case {
        const char* name;
        std::string request;
    } const cases[] = {
        {"no request line", "\r\n\r\n"},
        {"garbage", "\x01\x02\xff\xfe garbage\r\n\r\n"},
        {"method only", "GET\r\n\r\n"},
        {"no version", "GET " + check + "\r\n\r\n"},
        {"unknown version", "GET " + check + " HTTP/7.3\r\nHost: x\r\n\r\n"},
        {"unknown method", "BREW " + check + " HTTP/1.1\r\nHost: x\r\n\r\n"},
        {"bare line feeds and NUL", std::string("GET \0/ HTTP/1.1\nHost: x\n\n", 25)},
        {"negative length", "POST " + check + " HTTP/1.1\r\nContent-Length: -5\r\n\r\n"},
        {"length not a number", "POST " + check + " HTTP/1.1\r\nContent-Length: lots\r\n\r\nabc"},
        {"broken chunk", "POST " + check + " HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n"},
        {"target too long", "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\n\r\n"},
        {"header line too long", "GET " + check + " HTTP/1.1\r\nX-Long: " + std::string(20000, 'b') + "\r\n\r\n"},
        {"body over the limit",
         AbusedService::post("usercheckqv61032.php", "UserID=demo&Upassword=" + std::string(1 << 20, 'c'))},
        {"chunked body over the limit",
         "POST " + std::string(scripts) + "usercheckqv61032.php HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" +
             repeated("10000\r\n" + std::string(0x10000, 'd') + "\r\n", 32) + "0\r\n\r\n"},
        {"path escaping the tree", AbusedService::get("/../../../../etc/passwd")},
        {"encoded path escape", AbusedService::get("/sysadmin/useradmin/%2e%2e/%2e%2e/%2e%2e/etc/passwd")},
        {"page name escape", AbusedService::get("/qvclient61032/..%2f..%2f..%2fetc%2fpasswd")},
    };
    for (const Case& c : cases) {
        const int status = send(c.request);
        EXPECT_TRUE(isClientError(status)) << c.name << " answered " << status;
    }
}

// Requests that never end, sent as fast as the service takes them: each is refused once it is
// clearly too large, and the service's peak memory does not follow the flood.
TEST(HostileRequests, FloodsAreCutOffBeforeTheyTakeMemory) {
    constexpr int floodBytes = 64 << 20;
    const std::string check = std::string(scripts) + "netcheckqv61032.php";
    struct Case {
        const char* name;
        std::string head;
        std::string piece;
    } const cases[] = {
        {"endless request line", "GET /", std::string(4096, 'a')},
        {"endless header line", "GET " + check + " HTTP/1.1\r\nX-Long: ", std::string(4096, 'b')},
        {"endless headers", "GET " + check + " HTTP/1.1\r\n", "X-Filler: " + std::string(100, 'c') + "\r\n"},
        {"endless chunked body", "POST " + check + " HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
         "1000\r\n" + std::string(0x1000, 'd') + "\r\n"},
    };
    AbusedService& service = AbusedService::instance();
    for (const Case& c : cases) {
        const long peakBefore = service.processStatus("VmHWM");
        const int status = send(c.head + repeated(c.piece, floodBytes / int(c.piece.size())));
        EXPECT_TRUE(isClientError(status)) << c.name << " answered " << status;
        EXPECT_LT(service.processStatus("VmHWM") - peakBefore, 16 << 10) << c.name << ": kB of peak memory";
    }
}

// Values an attacker puts in form fields and queries: SQL and shell quoting, path pieces, NUL,
// bytes that are not UTF-8, GBK text, and long values (the library refuses a form over 8 KiB).
const std::vector<std::string>& hostileValues() {
    static const std::vector<std::string> values = {
        "'",
        "\"",
        "';--",
        "' OR '1'='1",
        "demo' --",
        "demo\"; DROP TABLE accounts; --",
        "../../etc/passwd",
        "..%2f..%2f",
        "%00",
        "demo%00",
        "%ff%fe%fd",
        "%c3%28",
        "%d5%c5%c8%fd",
        "%e4%b8",
        "\xff\xfe\xfd",
        "\xd5\xc5\xc8\xfd",
        "\xc3\x28",
        "$(reboot)",
        "`id`",
        "a|b-c&&d",
        std::string(500, 'f'),
    };
    return values;
}

// A space would end the request target; the client sends it encoded.
std::string withoutSpaces(std::string query) {
    for (std::size_t at = query.find(' '); at != std::string::npos; at = query.find(' ', at))
        query.replace(at, 1, "%20");
    return query;
}

bool isOk(int status) {
    return status == 200;
}

// Every field of every request the client sends, in the form or query the client uses.
TEST(HostileRequests, HostileFieldValuesAreOnlyText) {
    for (int kind = int(ServiceRequest::NetworkCheck); kind <= int(ServiceRequest::Registration); ++kind) {
        const ServiceRequestEntry& entry = serviceRequestEntry(ServiceRequest(kind));
        if (entry.fields.isEmpty())
            continue;
        const std::string script = entry.script.toStdString() + ".php";
        for (const std::string& value : hostileValues()) {
            std::string fields;
            for (const QString& field : entry.fields)
                fields += std::string(fields.empty() ? "" : "&") + field.toStdString() + "=" + value;
            const std::string request = entry.method == HttpMethod::Post
                                            ? AbusedService::post(script, fields)
                                            : AbusedService::get(scripts + script + "?" + withoutSpaces(fields));
            EXPECT_EQ(send(request, isOk), 200) << script << " " << value.substr(0, 40);
        }
    }
}

// Quoting and encoding tricks in the name or the password sign in to no account. Each value
// comes from an address of its own, so the brake on guessing does not answer in its place.
TEST(HostileRequests, NoHostileNameOrPasswordSignsIn) {
    AbusedService& service = AbusedService::instance();
    const std::string name = AbusedService::accountName;
    const std::string password = AbusedService::accountPassword;
    const std::vector<std::string>& values = hostileValues();
    for (std::size_t index = 0; index < values.size(); ++index) {
        const std::string source = "127.0.1." + std::to_string(index + 1);
        const std::string& value = values[index];
        std::vector<std::string> bodies = {"UserID=" + name + "&Upassword=" + value,
                                           "UserID=" + name + value + "&Upassword=" + password};
        // A plain name with itself as password may well have been registered by the test above.
        if (!std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isalnum(c); }))
            bodies.push_back("UserID=" + value + "&Upassword=" + value);
        for (const std::string& body : bodies) {
            const std::string answer =
                exchangeOnce(service.port(), AbusedService::post("usercheckqv61032.php", body), 10000, source.c_str());
            service.count(statusOf(answer), statusOf(answer) == 200);
            EXPECT_EQ(bodyOf(answer), "error") << body.substr(0, 60);
        }
    }
}

} // namespace
} // namespace qovane::testing
