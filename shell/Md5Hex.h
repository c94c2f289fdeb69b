#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// The lower-case hexadecimal MD5 digest of the bytes given (a password in the wire code page, say).
QString Md5Hex(const QByteArray &bytes);

// 32-bit left rotation used by the rounds.
inline std::uint32_t RotateLeft(std::uint32_t value, int count)
{
    return (value << count) | (value >> (32 - count));
}
