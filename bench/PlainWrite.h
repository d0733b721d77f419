#pragma once
// The yardstick of the writer benchmarks: the same number of bytes written as
// short lines through the C library's buffered file and made durable, as a
// writer makes its file durable, so that a writer's own cost shows as a ratio.

#include <QFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <unistd.h>

namespace bench {

inline double seconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// Seconds to write bytes as copies of line to name; 0 when it cannot be created.
inline double plainBufferedWrite(const QString& name, std::int64_t bytes, std::string_view line)
{
    const auto start = std::chrono::steady_clock::now();
    std::FILE* file = std::fopen(QFile::encodeName(name).constData(), "wb");
    if (!file)
        return 0;
    std::setvbuf(file, nullptr, _IOFBF, 256 * 1024);
    const auto size = static_cast<std::int64_t>(line.size());
    for (std::int64_t written = 0; written < bytes; written += size)
        std::fwrite(line.data(), 1, static_cast<std::size_t>(std::min(size, bytes - written)), file);
    std::fflush(file);
    ::fsync(fileno(file));
    std::fclose(file);
    return seconds(std::chrono::steady_clock::now() - start);
}

} // namespace bench
