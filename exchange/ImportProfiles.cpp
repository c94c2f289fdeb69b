#include "ImportProfiles.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

namespace {

QString attribute(const QDomElement &e, const QString &name, const QString &missing)
{
    return e.hasAttribute(name) ? e.attribute(name) : missing;
}

} // namespace

void ImportProfiles::reset()
{
    m_document = QDomDocument();
    m_document.appendChild(m_document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    m_document.appendChild(m_document.createElement(QStringLiteral("Profiles")));
}

ImportProfiles::LoadResult ImportProfiles::load(const QString &path)
{
    m_path = path;
    m_aside.clear();
    m_loadError.clear();
    m_blocked = false;
    reset();
    QFile file(path);
    if (!file.exists())
        return NoFile;
    QDomDocument read;
    if (!file.open(QIODevice::ReadOnly)) {
        m_loadError = file.errorString();
    } else {
        QString message;
        int line = 0;
        int column = 0;
        const bool parsed = read.setContent(file.readAll(), &message, &line, &column);
        file.close();
        if (parsed && !read.documentElement().isNull()) {
            m_document = read;
            return Loaded;
        }
        m_loadError = parsed ? QStringLiteral("no root element")
                             : QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column);
    }
    // Kept as it is under another name: the next save must not overwrite what may still be saved by hand.
    m_aside = path + QStringLiteral(".bad-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    if (!QFile::rename(path, m_aside)) {
        m_aside.clear();
        m_blocked = true;
    }
    return Unreadable;
}

QStringList ImportProfiles::names() const
{
    QStringList list;
    for (QDomElement e = m_document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        list << e.attribute(QStringLiteral("name"));
    return list;
}

QDomElement ImportProfiles::find(const QString &name) const
{
    for (QDomElement e = m_document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.attribute(QStringLiteral("name")) == name)
            return e;
    }
    return QDomElement();
}

QDomElement ImportProfiles::add(const QString &name)
{
    QDomElement e = m_document.createElement(QStringLiteral("Profile"));
    e.setAttribute(QStringLiteral("name"), name);
    m_document.documentElement().appendChild(e);
    return e;
}

void ImportProfiles::rename(QDomElement profile, const QString &name)
{
    profile.setAttribute(QStringLiteral("name"), name);
}

bool ImportProfiles::remove(const QString &name)
{
    const QDomElement e = find(name);
    if (e.isNull())
        return false;
    m_document.documentElement().removeChild(e);
    return true;
}

ImportSettings ImportProfiles::settingsOf(const QDomElement &profile)
{
    ImportSettings s;
    s.fileName = attribute(profile, QStringLiteral("file_name"), QString());
    bool ok = false;
    const int from = attribute(profile, QStringLiteral("from_line"), QStringLiteral("2")).toInt(&ok);
    s.fromLine = ok ? qBound(1, from, 1000) : 2;
    s.addNew = profile.attribute(QStringLiteral("add_new")) == QLatin1String("True");
    const qint64 topic = profile.attribute(QStringLiteral("topic_id")).toLongLong(&ok);
    s.topicId = ok ? topic : 0;
    s.codeType = attribute(profile, QStringLiteral("code_type"), QStringLiteral("code_shop"));
    s.provider = attribute(profile, QStringLiteral("provider"), QStringLiteral("0"));
    s.codePage = profile.attribute(QStringLiteral("code_page"));
    return s;
}

QList<ImportRule> ImportProfiles::fieldsOf(const QDomElement &profile)
{
    QList<ImportRule> rules;
    const QDomElement fields = profile.firstChildElement(QStringLiteral("Fields"));
    for (QDomElement f = fields.firstChildElement(QStringLiteral("Field")); !f.isNull();
         f = f.nextSiblingElement(QStringLiteral("Field"))) {
        ImportRule r;
        r.id = attribute(f, QStringLiteral("id"), QStringLiteral("0")).toInt();
        r.fieldName = f.attribute(QStringLiteral("field_name"));
        if (r.fieldName.isEmpty())
            r.fieldName = QStringLiteral("NONE");
        r.fixedValue = f.attribute(QStringLiteral("fixed_value"));
        r.keyValue = f.attribute(QStringLiteral("key_value"));
        r.parseRule = attribute(f, QStringLiteral("parse_rule"), QStringLiteral("0")).toInt();
        r.notUpdate = attribute(f, QStringLiteral("not_update"), QStringLiteral("0")).toInt();
        rules << r;
    }
    return rules;
}

void ImportProfiles::write(QDomElement profile, const ImportSettings &settings, const QList<ImportRule> &rules)
{
    while (!profile.firstChild().isNull())
        profile.removeChild(profile.firstChild());
    profile.setAttribute(QStringLiteral("file_name"), settings.fileName);
    profile.setAttribute(QStringLiteral("from_line"), QString::number(settings.fromLine));
    profile.setAttribute(QStringLiteral("add_new"), settings.addNew ? QStringLiteral("True") : QStringLiteral("False"));
    profile.setAttribute(QStringLiteral("topic_id"), QString::number(settings.topicId));
    profile.setAttribute(QStringLiteral("code_type"), settings.codeType);
    profile.setAttribute(QStringLiteral("provider"), settings.provider);
    profile.setAttribute(QStringLiteral("code_page"), settings.codePage);
    QDomElement fields = m_document.createElement(QStringLiteral("Fields"));
    profile.appendChild(fields);
    for (const ImportRule &r : rules) {
        QDomElement f = m_document.createElement(QStringLiteral("Field"));
        f.setAttribute(QStringLiteral("id"), QString::number(r.id));
        f.setAttribute(QStringLiteral("field_name"), r.fieldName);
        f.setAttribute(QStringLiteral("parse_rule"), QString::number(r.parseRule));
        f.setAttribute(QStringLiteral("fixed_value"), r.fixedValue);
        f.setAttribute(QStringLiteral("not_update"), QString::number(r.notUpdate));
        f.setAttribute(QStringLiteral("key_value"), r.keyValue);
        fields.appendChild(f);
    }
}

bool ImportProfiles::save(QString *error)
{
    if (m_blocked) {
        *error = m_loadError;
        return false;
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_document.toByteArray(2)) < 0 || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
