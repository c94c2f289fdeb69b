/*
 * Loads and stores the user's notice choices as XML, and translates between the entry list and the
 * event keys exchanged with the server. apply() changes entries in place, so those handled before
 * an error keep their new values; waitEvents() and noticesOf() look only at active entries.
 */
#include "NoticeProfile.h"

#include "shell/TextRoutines.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {
constexpr int kMaxEvents = 1000;
}

bool NoticeProfile::apply(QList<TNoticeRules> &entries, const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement())
        return false;
    while (xml.readNextStartElement()) {
        const QXmlStreamAttributes a = xml.attributes();
        bool ok = false;
        const int id = a.value(QLatin1String("KeyId")).toInt(&ok);
        // Leaves the element so that the next call finds its sibling. The attributes were copied
        // before this, and an element that turns out broken is caught before it changes an entry.
        xml.skipCurrentElement();
        if (xml.hasError())
            return false;
        if (!ok)
            continue;
        for (TNoticeRules &e : entries) {
            if (e.id != id)
                continue;
            // A missing Active switches the entry off, and a missing SoundPlay clears its sound.
            e.active = a.value(QLatin1String("Active")) == QLatin1String("True");
            e.sound = a.value(QLatin1String("SoundPlay")).toString();
            break;
        }
    }
    return !xml.hasError();
}

bool NoticeProfile::save(const QList<TNoticeRules> &entries, const QString &fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("Profile"));
    for (const TNoticeRules &e : entries) {
        xml.writeStartElement(QStringLiteral("Notice"));
        xml.writeAttribute(QStringLiteral("KeyId"), QString::number(e.id));
        xml.writeAttribute(QStringLiteral("Active"), e.active ? QStringLiteral("True") : QStringLiteral("False"));
        xml.writeAttribute(QStringLiteral("SoundPlay"), e.sound);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // Without commit() the QSaveFile throws its temporary file away and the old profile stays.
    return !xml.hasError() && file.commit();
}

QString NoticeProfile::waitEvents(const QList<TNoticeRules> &entries)
{
    QStringList keys;
    for (const TNoticeRules &e : entries)
        if (e.active)
            keys << UrlEncode(e.keyName);
    return keys.join(QLatin1Char(';'));
}

QList<int> NoticeProfile::noticesOf(const QString &events, const QList<TNoticeRules> &entries)
{
    QList<int> found;
    const QStringList keys = events.split(QLatin1Char(';'));
    // The limit counts the keys read, matched or not.
    for (int k = 0; k < keys.size() && k < kMaxEvents; ++k) {
        for (int i = 0; i < entries.size(); ++i) {
            // The result follows the order of the answer, and a key sent twice gives its index
            // twice.
            if (entries[i].active && entries[i].keyName == keys[k]) {
                found << i;
                break;
            }
        }
    }
    return found;
}
