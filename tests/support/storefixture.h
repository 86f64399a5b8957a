/*
 * Gives a test a fresh project store in its own temporary folder, plus helpers that hash a file's
 * bytes and add cards and programs to a store.
 */
#pragma once

#include "store/projectstore.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace qvtest {

// A fresh store in a temporary folder of its own.
struct StoreFixture
{
    // Declared before `store`, so the store is destroyed before the temporary folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<qv::ProjectStore> store;

    explicit StoreFixture(const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedStates))
    {
        // Set before `Open`, so any standard-path lookup while opening resolves to Qt's test
        // locations.
        QStandardPaths::setTestModeEnabled(true);
        qv::StoreError error;
        store = qv::ProjectStore::Open(path(), &error, locale);
        if (!store)
            qFatal("store fixture: %s", qPrintable(qv::DescribeStoreError(error, 3)));
    }
    QString path() const { return dir.filePath(QStringLiteral("set.qvd")); }
};

inline QByteArray fileDigest(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file yields an empty array, never equal to a 32-byte SHA-256 digest.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

inline int addCard(qv::ProjectStore& s, const QString& name, int width = 128, int height = 32)
{
    qv::NewCard c;
    c.name = name;
    c.width = width;
    c.height = height;
    return s.addCard(c);
}

inline int addProgram(qv::ProjectStore& s, int card, int item, int frame, int type = qv::TextProgram,
                      const QString& name = QStringLiteral("文本"))
{
    qv::ProgramRow p;
    p.name = name;
    p.cardId = card;
    p.item = item;
    p.frame = frame;
    p.type = type;
    // The same test picks the file type and the column set, so a rich-text program is stored as
    // pages and any other type as plain text.
    p.filetype = type == qv::RichTextProgram ? qv::PagesFile : qv::TextFile;
    return s.insertProgram(p, type == qv::RichTextProgram ? qv::ProgramColumns::RichText : qv::ProgramColumns::Text);
}

} // namespace qvtest
