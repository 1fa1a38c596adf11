/*
 * Registers every route of the service on an httplib server: the line, account and session scripts
 * under scriptFolder and the pages under pageFolder, each answered by an answer function with the
 * shared ServiceContext. Handlers decode the form or query, call the answer and send its text
 * encoded in the configured charset. An exception handler turns any throw into an empty 500. The
 * lambdas keep a reference to the context, so the context must outlive the server.
 */
#include "server/ProtocolHandlers.h"

#include "protocol/WireText.h"
#include "server/AccountAnswers.h"
#include "server/LineAnswers.h"
#include "server/Pages.h"
#include "server/SessionAnswers.h"

#include <QDebug>

#include <httplib.h>

#include <functional>

namespace qovane::service {
namespace {

using FormAnswer = std::function<QString(ServiceContext&, const FormFields&)>;

// A route pattern for a script name; the name's dots are literal.
std::string scriptPattern(const char* nameRegex) {
    return std::string(scriptFolder) + nameRegex;
}

void reply(httplib::Response& response, const ServiceContext& context, const QString& text, const char* mediaType) {
    // The same charset names the encoding of the body and the one in the Content-Type header, so
    // the client decodes with the encoding that was used.
    const std::string charset = context.config.charset.toStdString();
    response.set_content(encodeAnswer(text, context.config.charset), std::string(mediaType) + "; charset=" + charset);
}

void postForm(httplib::Server& server, ServiceContext& context, const std::string& pattern, FormAnswer answer) {
    // The answer function is copied into the handler, while the context is shared by reference
    // across all request threads.
    server.Post(pattern, [&context, answer](const httplib::Request& request, httplib::Response& response) {
        reply(response, context, answer(context, parseFormText(request.body)), "text/plain");
    });
}

// Answers that check a password also need the client's address, for the sign-in brake.
using AccountAnswer = std::function<QString(ServiceContext&, const FormFields&, const QString& clientAddress)>;

void postAccountForm(httplib::Server& server, ServiceContext& context, const std::string& pattern,
                     AccountAnswer answer) {
    server.Post(pattern, [&context, answer](const httplib::Request& request, httplib::Response& response) {
        const QString client = QString::fromStdString(request.remote_addr);
        reply(response, context, answer(context, parseFormText(request.body), client), "text/plain");
    });
}

void registerLineRoutes(httplib::Server& server, ServiceContext& context) {
    server.Get(scriptPattern(R"(netcheckqv61032\.php)"),
               [&context](const httplib::Request& request, httplib::Response& response) {
                   const QString client = QString::fromStdString(request.remote_addr);
                   reply(response, context, answerVersionCheck(context, client), "text/plain");
               });
    // The query is read from the raw target: the client separates its fields with "&&".
    server.Get(scriptPattern(R"((flush)?vpnlistqv61032(_en|_tw)?\.php)"),
               [&context](const httplib::Request& request, httplib::Response& response) {
                   // Every name the pattern matches, with or without flush and with no suffix, _en
                   // or _tw, reaches the same answerLineList.
                   reply(response, context, answerLineList(context, queryFieldsOf(request.target)), "text/plain");
               });
    postForm(server, context, scriptPattern(R"(ipcheckqv61032\.php)"), answerLineAuthorization);
}

void registerAccountRoutes(httplib::Server& server, ServiceContext& context) {
    // The plain and _tw user checks answer in Chinese and only _en in English; registration,
    // top-up and password change each have a single script name.
    postAccountForm(server, context, scriptPattern(R"(usercheckqv61032(_tw)?\.php)"),
                    [](ServiceContext& c, const FormFields& f, const QString& client) {
                        return answerUserCheck(c, f, client, AnswerLanguage::Chinese);
                    });
    postAccountForm(server, context, scriptPattern(R"(usercheckqv61032_en\.php)"),
                    [](ServiceContext& c, const FormFields& f, const QString& client) {
                        return answerUserCheck(c, f, client, AnswerLanguage::English);
                    });
    postForm(server, context, scriptPattern(R"(user_self_new_saveqv61032\.php)"), answerRegistration);
    postAccountForm(server, context, scriptPattern(R"(reckon_new_saveqv61032\.php)"), answerTopUp);
    postAccountForm(server, context, scriptPattern(R"(mypass_saveqv61032\.php)"), answerPasswordChange);
}

void registerSessionRoutes(httplib::Server& server, ServiceContext& context) {
    postForm(server, context, scriptPattern(R"(statuscheckqv61032\.php)"), answerStatusReport);
    postForm(server, context, scriptPattern(R"(stopcheckqv61032\.php)"), answerSessionEnd);
}

void registerPageRoutes(httplib::Server& server, ServiceContext& context) {
    for (const QString& name : pageNames()) {
        const std::string path = std::string(pageFolder) + name.toStdString();
        // Dots in the file name are escaped because httplib takes the path as a regex; every
        // listed name has a document, so the optional is read without a check.
        server.Get(QString::fromStdString(path).replace(QLatin1Char('.'), QLatin1String("\\.")).toStdString(),
                   [&context, name](const httplib::Request&, httplib::Response& response) {
                       reply(response, context, *pageDocument(name, context.config.charset), "text/html");
                   });
    }
}

} // namespace

void registerRoutes(httplib::Server& server, ServiceContext& context) {
    registerLineRoutes(server, context);
    registerAccountRoutes(server, context);
    registerSessionRoutes(server, context);
    registerPageRoutes(server, context);
    server.set_exception_handler(
        [](const httplib::Request& request, httplib::Response& response, std::exception_ptr error) {
            QString reason = QStringLiteral("unknown failure");
            try {
                // Rethrowing is the only way to read the stored exception; an exception not
                // derived from std::exception keeps the generic reason.
                std::rethrow_exception(error);
            } catch (const std::exception& exception) {
                reason = QString::fromUtf8(exception.what());
            } catch (...) {
            }
            // Only the path: query strings and bodies may carry passwords.
            qWarning().noquote() << "qovane-service:" << QString::fromStdString(request.path) << "failed:" << reason;
            // The body is cleared so no partial answer text reaches the client.
            response.status = 500;
            response.body.clear();
        });
}

} // namespace qovane::service
