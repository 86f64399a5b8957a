#pragma once
// What every fuzz target shares: one Qt application for the whole run (pictures, fonts and text
// layout need it), quiet logging, and a reader that cuts the input into the pieces a target
// feeds its code with.

#include <QByteArray>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace qvfuzz {

// Created once, before the first input, and kept for the run.
inline void StartQt()
{
    static int argc = 1;
    static char name[] = "quorvex-fuzz";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Millions of inputs each logging their refusal would only slow the run down.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg) {
            fprintf(stderr, "fatal: %s\n", qPrintable(message));
            abort();
        }
    });
    new QGuiApplication(argc, argv);
}

// Keeps a result the optimiser could otherwise drop with the work that made it.
inline volatile qint64 g_kept = 0;
inline void Keep(qint64 value)
{
    g_kept = value;
}

// Takes the input apart from the front: control bytes and the chunks they announce. Reading past
// the end yields zeros and empty chunks, so a target never has to count.
class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_at >= m_size; }
    size_t left() const { return m_size - m_at; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    int word() { return byte() << 8 | byte(); }
    QByteArray take(size_t n)
    {
        n = n < left() ? n : left();
        QByteArray bytes(reinterpret_cast<const char*>(m_data + m_at), qsizetype(n));
        m_at += n;
        return bytes;
    }
    QByteArray rest() { return take(left()); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

} // namespace qvfuzz
