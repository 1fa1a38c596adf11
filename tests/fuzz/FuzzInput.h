#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

// Takes a fuzz input apart into the values a target builds its own well-formed data from.
// Once the bytes run out every value is 0 or empty, so each input still means something.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return size_ == 0; }

    quint8 byte() {
        if (size_ == 0)
            return 0;
        --size_;
        return *data_++;
    }
    quint16 u16() { return quint16(byte() << 8 | byte()); }
    quint32 u32() { return quint32(u16()) << 16 | u16(); }

    // A length byte (at most maxBytes) and that many bytes.
    QByteArray bytes(qsizetype maxBytes) {
        const qsizetype wanted = qMin(qsizetype(byte()), maxBytes);
        const qsizetype length = qMin(wanted, qsizetype(size_));
        QByteArray taken(reinterpret_cast<const char*>(data_), length);
        data_ += length;
        size_ -= std::size_t(length);
        return taken;
    }
    // Valid text: bytes that are not UTF-8 become replacement characters, as in any file read.
    QString text(qsizetype maxBytes) { return QString::fromUtf8(bytes(maxBytes)); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};
