/*
 * Builds the server-side OpenSSL context from a certificate chain file and a key file, refusing
 * protocol versions below TLS 1.2. Each failing step fills in problem and returns null.
 */
#include "server/TlsContext.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace qovane::service {
namespace {

std::string lastTlsError() {
    // Takes the earliest queued error and clears the rest, so a later failure is not reported with
    // a stale reason.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return "unknown reason";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

} // namespace

std::shared_ptr<TlsContext> TlsContext::load(const std::string& certificateFile, const std::string& keyFile,
                                             std::string& problem) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context) {
        problem = lastTlsError();
        return nullptr;
    }
    // Owned from here on, so every early return frees the context through the destructor.
    std::shared_ptr<TlsContext> loaded(new TlsContext(context));
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    if (SSL_CTX_use_certificate_chain_file(context, certificateFile.c_str()) != 1) {
        problem = "cannot use certificate " + certificateFile + ": " + lastTlsError();
        return nullptr;
    }
    if (SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        problem = "cannot use key " + keyFile + ": " + lastTlsError();
        return nullptr;
    }
    if (SSL_CTX_check_private_key(context) != 1) {
        problem = "key " + keyFile + " does not belong to certificate " + certificateFile;
        return nullptr;
    }
    return loaded;
}

TlsContext::~TlsContext() {
    SSL_CTX_free(context_);
}

} // namespace qovane::service
