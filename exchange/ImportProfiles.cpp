/*
 * Moves goods import settings and rules between plain structs and the XML element of one profile.
 * settingsOf() and fieldsOf() read without changing the element and put substitutes where values
 * are missing; write() uses the same attribute names, so what it stores can be read back. It
 * changes the document in memory, and no file is written here.
 */
#include "ImportProfiles.h"

namespace {

// Only an absent attribute takes the substitute; one that is present but empty stays empty.
QString attribute(const QDomElement &e, const QString &name, const QString &missing)
{
    return e.hasAttribute(name) ? e.attribute(name) : missing;
}

} // namespace

ImportSettings ImportProfiles::settingsOf(const QDomElement &profile)
{
    ImportSettings s;
    s.fileName = attribute(profile, QStringLiteral("file_name"), QString());
    bool ok = false;
    const int from = attribute(profile, QStringLiteral("from_line"), QStringLiteral("2")).toInt(&ok);
    // A number out of range is pulled to the nearer bound ("0" gives 1, "5000" gives 1000), while
    // text that is no number gives 2.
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
    // Without a "Fields" child this is a null element, whose first child is null too, so the loop
    // does not run and the list comes back empty.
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

// profile is passed by value but is a handle to the shared DOM node, so the caller's document
// changes.
void ImportProfiles::write(QDomElement profile, const ImportSettings &settings, const QList<ImportRule> &rules)
{
    // Takes the first child each time, since a removed node no longer leads to its sibling. Old
    // rules left here would stand beside the new ones.
    while (!profile.firstChild().isNull())
        profile.removeChild(profile.firstChild());
    profile.setAttribute(QStringLiteral("file_name"), settings.fileName);
    profile.setAttribute(QStringLiteral("from_line"), QString::number(settings.fromLine));
    // settingsOf() compares with "True" exactly, so the spelling matters.
    profile.setAttribute(QStringLiteral("add_new"), settings.addNew ? QStringLiteral("True") : QStringLiteral("False"));
    profile.setAttribute(QStringLiteral("topic_id"), QString::number(settings.topicId));
    profile.setAttribute(QStringLiteral("code_type"), settings.codeType);
    profile.setAttribute(QStringLiteral("provider"), settings.provider);
    profile.setAttribute(QStringLiteral("code_page"), settings.codePage);
    QDomElement fields = document().createElement(QStringLiteral("Fields"));
    profile.appendChild(fields);
    for (const ImportRule &r : rules) {
        QDomElement f = document().createElement(QStringLiteral("Field"));
        f.setAttribute(QStringLiteral("id"), QString::number(r.id));
        f.setAttribute(QStringLiteral("field_name"), r.fieldName);
        f.setAttribute(QStringLiteral("parse_rule"), QString::number(r.parseRule));
        f.setAttribute(QStringLiteral("fixed_value"), r.fixedValue);
        f.setAttribute(QStringLiteral("not_update"), QString::number(r.notUpdate));
        f.setAttribute(QStringLiteral("key_value"), r.keyValue);
        fields.appendChild(f);
    }
}
