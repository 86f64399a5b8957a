// Runs a fuzz target once over every file of its seed corpus and of its regressions (the inputs
// that once made it fail), without libFuzzer: the ordinary build keeps each target compiling,
// and each former crash stays a test.
#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int Replay(const QString& folder, bool required)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    if (names.isEmpty() && required) {
        fprintf(stderr, "no inputs in %s\n", qPrintable(folder));
        return -1;
    }
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
            return -1;
        }
        const QByteArray bytes = file.readAll();
        fprintf(stderr, "%s (%lld bytes)\n", qPrintable(file.fileName()), static_cast<long long>(bytes.size()));
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    }
    return int(names.size());
}

} // namespace

int main(int argc, char** argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    const int seeds = Replay(QStringLiteral(QVFUZZ_CORPUS), true);
    const int regressions = Replay(QStringLiteral(QVFUZZ_REGRESSIONS), false);
    if (seeds < 0 || regressions < 0)
        return 1;
    printf("%d seeds and %d regressions ran\n", seeds, regressions);
    return 0;
}
