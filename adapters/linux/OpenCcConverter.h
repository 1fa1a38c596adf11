#pragma once

#include "core/ports/TraditionalConverter.h"

#include <QHash>

#include <mutex>

namespace qovane {

// Simplified to Traditional through OpenCC, one character at a time: converting whole
// phrases could change a caption's length, and the interface lays texts out by length.
class OpenCcConverter : public TraditionalConverter {
public:
    // Uses OpenCC's "s2t.json"; when OpenCC cannot open it, texts pass through unchanged.
    OpenCcConverter();
    ~OpenCcConverter() override;
    OpenCcConverter(const OpenCcConverter&) = delete;
    OpenCcConverter& operator=(const OpenCcConverter&) = delete;

    bool isAvailable() const { return handle_ != nullptr; }
    QString toTraditional(const QString& text) const override;

private:
    char32_t convertCharacter(char32_t character) const;

    void* handle_ = nullptr;
    mutable std::mutex mutex_;
    mutable QHash<char32_t, char32_t> cache_;
};

} // namespace qovane
