#pragma once
// What every fuzz target shares. A target is one LLVMFuzzerTestOneInput that
// feeds arbitrary bytes to a parser or reader and checks its contract; it is
// linked either with libFuzzer (KOVRA_FUZZ=ON) or with the corpus driver that
// runs the committed seeds under CTest.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace kovra::fuzz {

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline QString text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Reports a broken contract and aborts, which both drivers count as a crash.
[[noreturn]] void broken(const char* condition, const char* file, int line);

// A file of this process holding `data`, for readers that take a path; the
// same path is rewritten by every call with the same suffix and removed at exit.
QString inputFile(const QByteArray& data, const QString& suffix);

} // namespace kovra::fuzz

#define FUZZ_CHECK(condition) \
    ((condition) ? void() : ::kovra::fuzz::broken(#condition, __FILE__, __LINE__))
