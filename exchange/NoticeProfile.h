#pragma once

#include <QList>
#include <QString>

// One kind of event notice the user may want: a row of sys_key_notice and the user's choice for it.
struct TNoticeRules
{
    int id = 0;
    QString keyName; // the event key the server knows
    QString caption; // shown in the list and in the balloon
    bool active = false;
    QString sound; // full path of a sound file, empty for none
};

// The notice profile of a shop, "SysNotice.xml": root Profile with one Notice per entry (KeyId, Active
// "True"/"False", SoundPlay); and what the notice poll asks and gets.
namespace NoticeProfile {

// Applies the file to the entries it names by id; a KeyId no entry has is ignored. Reading stops quietly at
// the first error: entries not reached keep what they had. False when the file is missing or was not read
// to its end.
bool apply(QList<TNoticeRules> &entries, const QString &fileName);
// Writes every entry, replacing the old file only once the new one is complete.
bool save(const QList<TNoticeRules> &entries, const QString &fileName);

// The value of wait_events: the URL-encoded key names of the active entries, each but the last followed by
// ";"; empty when none is active.
QString waitEvents(const QList<TNoticeRules> &entries);
// For each event key of the answer (";" between them, at most 1000 read), the index of the first active
// entry with that key name; keys without one are skipped.
QList<int> noticesOf(const QString &events, const QList<TNoticeRules> &entries);

} // namespace NoticeProfile
