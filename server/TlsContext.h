#pragma once

#include <memory>
#include <string>

using SSL_CTX = struct ssl_ctx_st;

namespace qovane::service {

// The certificate and private key an https listener presents, loaded once and shared by its
// connections.
class TlsContext {
public:
    // Loads a PEM certificate (chain) and the PEM key that belongs to it; null, with the reason
    // in `problem`, when either cannot be read or they are not a pair.
    static std::shared_ptr<TlsContext> load(const std::string& certificateFile, const std::string& keyFile,
                                            std::string& problem);

    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    SSL_CTX* context() const { return context_; }

private:
    explicit TlsContext(SSL_CTX* context) : context_(context) {}

    SSL_CTX* context_;
};

} // namespace qovane::service
