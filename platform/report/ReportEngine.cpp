#include "platform/report/ReportEngine.h"

#include "platform/db/FbDatabase.h"
#include "platform/db/FbStatement.h"
#include "platform/db/FbTransaction.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportPages.h"
#include "platform/ui/DisplayFormat.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>

#include <memory>
#include <vector>

namespace {

using Node = ReportExprNode;
using NodePtr = std::unique_ptr<ReportExprNode>;

constexpr double kEpsilon = 1e-6;

struct DataSet
{
    QString name;
    std::unique_ptr<FbStatement> statement;
    FbParsedSql parsed;
    QHash<QString, int> columns; // upper-case name to index
    QStringList columnNames;
    QVector<QVariant> row;
    QVector<QVariant> previous;
    bool hasRow = false;
    bool executed = false;
    bool consumed = false; // a data band went through its rows
};

struct Text
{
    int style = 0;
    QRectF rect;
    std::vector<ReportTextPiece> pieces;
};

struct Band
{
    const ReportBand *source = nullptr;
    std::vector<Text> texts;
};

struct Group
{
    int header = -1;
    int footer = -1;
    NodePtr condition;
    NodePtr outline;
    QVariant last;
};

struct Section
{
    int dataset = -1;
    int data = -1;
    std::vector<Group> groups;
};

enum class Scope { Group, Section, Page, Report };

struct Aggregate
{
    ReportExpression::Accumulator accumulator;
    const Node *argument = nullptr; // none for COUNT()
    Scope scope = Scope::Report;
    int section = -1;
    int level = 0;
};

// What a band's expressions may name and where their totals count.
struct BindPlace
{
    ReportBandKind kind = ReportBandKind::Title;
    int section = -1;
    int level = 0;
    int defaultDataSet = -1;
    bool variableValue = false; // a variable's own value: constants, built-ins and earlier variables only
    int variablesBefore = 0;
};

int firstFieldDataSet(const Node &n)
{
    if (n.kind == Node::Field)
        return n.a;
    for (const auto &arg : n.args) {
        const int d = firstFieldDataSet(*arg);
        if (d >= 0)
            return d;
    }
    return -1;
}

QString shown(const QVariant &v, const ReportTextObject &o)
{
    if (v.isNull() || !v.isValid())
        return QString();
    const QLocale locale;
    if (!o.mask.isEmpty()) {
        if (o.format == QLatin1String("number") && ReportExpression::isNumber(v))
            return DisplayFormat::formatFloat(o.mask, v.toDouble(), locale);
        if (o.format == QLatin1String("date")) {
            if (v.typeId() == QMetaType::QDateTime)
                return DisplayFormat::formatDateTime(o.mask, v.toDateTime(), locale);
            if (v.typeId() == QMetaType::QDate)
                return DisplayFormat::formatDateTime(o.mask, v.toDate().startOfDay(), locale);
        }
    }
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? locale.toString(dt.date(), QLocale::ShortFormat)
                                        : locale.toString(dt, QLocale::ShortFormat);
    }
    case QMetaType::QDate:
        return locale.toString(v.toDate(), QLocale::ShortFormat);
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return v.toString();
    }
}

class Run : public ReportEvalContext, public ReportExprBinder
{
public:
    Run(FbDatabase *db, const ReportTemplate &report, const std::function<bool(int)> &progress)
        : m_db(db), m_report(report), m_progress(progress)
    {
    }

    ~Run() override
    {
        m_datasets.clear();
        if (m_transaction && m_transaction->isActive())
            m_transaction->rollback();
    }

    ReportError error;

    // Variables and queries: what every mode needs.
    bool prepare(const QString &onlyDataSet = {})
    {
        if (!evaluateVariables())
            return false;
        const bool any = onlyDataSet.isEmpty() ? !m_report.datasets.isEmpty() : true;
        if (any && (!m_db || !m_db->isConnected()))
            return fail(QStringLiteral("RepNoDatabase"));
        if (any)
            m_transaction = std::make_unique<FbTransaction>(m_db, FbTransaction::ReadCommitted);
        for (const ReportDataSet &d : m_report.datasets) {
            if (!onlyDataSet.isEmpty() && d.name.compare(onlyDataSet, Qt::CaseInsensitive) != 0)
                continue;
            if (!prepareDataSet(d))
                return false;
        }
        if (!onlyDataSet.isEmpty() && m_datasets.empty())
            return fail(QStringLiteral("RepUnknownDataSet"), {onlyDataSet, onlyDataSet});
        return true;
    }

    QStringList columnsOf(int dataset) const { return m_datasets[size_t(dataset)].columnNames; }

    bool compile() { return buildStructure() && compileBands(); }

    bool layOut(ReportPageSink &sink)
    {
        m_sink = &sink;
        QList<ReportTextObject> styles;
        for (const ReportTextObject *o : m_styles)
            styles << *o;
        if (!sink.begin(m_report.page, styles))
            return fail(QStringLiteral("RepStopped"));
        for (size_t d = 0; d < m_datasets.size(); ++d) {
            if (!executeDataSet(int(d)))
                return false;
        }
        // The title opens the first page, above its page header.
        startPage(m_title);
        for (size_t s = 0; s < m_sections.size(); ++s) {
            if (!runSection(int(s)))
                return false;
        }
        m_section = -1;
        if (m_summary >= 0 && !place(m_summary))
            return false;
        if (!finishPage())
            return false;
        if (!sink.end())
            return fail(QStringLiteral("RepFileError"), {QString()});
        return true;
    }

    // ReportEvalContext
    QVariant field(int dataset, int column) const override
    {
        const DataSet &d = m_datasets[size_t(dataset)];
        return column < d.row.size() ? d.row.at(column) : QVariant();
    }
    QVariant variable(int index) const override { return m_values.value(index); }
    QVariant builtin(int which) const override
    {
        switch (which) {
        case Node::Page:
            return qint64(m_pageNumber);
        case Node::Line:
            return qint64(m_line);
        case Node::Date:
            return m_started.date();
        case Node::Time:
            return m_started.time();
        default:
            return m_started;
        }
    }
    QVariant aggregate(int slot) const override { return m_aggregates[size_t(slot)].accumulator.result(); }

    // ReportExprBinder
    bool bindName(Node &node) override
    {
        const QString upper = node.name.toUpper();
        if (!node.qualifier.isEmpty()) {
            if (m_place.variableValue)
                return false;
            const int d = dataSetIndex(node.qualifier);
            if (d < 0)
                return false;
            return bindField(node, d, upper);
        }
        const int v = m_variableIndex.value(upper, -1);
        if (v >= 0 && (!m_place.variableValue || v < m_place.variablesBefore)) {
            node.kind = Node::Variable;
            node.a = v;
            return true;
        }
        static const QHash<QString, int> builtins = {{QStringLiteral("PAGE"), Node::Page},
                                                     {QStringLiteral("LINE"), Node::Line},
                                                     {QStringLiteral("DATE"), Node::Date},
                                                     {QStringLiteral("TIME"), Node::Time},
                                                     {QStringLiteral("NOW"), Node::Now}};
        const auto b = builtins.constFind(upper);
        if (b != builtins.constEnd()) {
            node.kind = Node::Builtin;
            node.op = *b;
            return true;
        }
        if (m_place.variableValue || m_place.defaultDataSet < 0)
            return false;
        return bindField(node, m_place.defaultDataSet, upper);
    }

    bool bindAggregate(Node &node) override
    {
        Aggregate a;
        a.accumulator.function = node.op;
        a.argument = node.args.empty() ? nullptr : node.args.front().get();
        switch (m_place.kind) {
        case ReportBandKind::GroupFooter:
            a.scope = Scope::Group;
            a.section = m_place.section;
            a.level = m_place.level;
            break;
        case ReportBandKind::Data:
            a.scope = Scope::Section;
            a.section = m_place.section;
            break;
        case ReportBandKind::PageFooter:
        case ReportBandKind::Summary: {
            a.scope = m_place.kind == ReportBandKind::Summary ? Scope::Report : Scope::Page;
            const int d = a.argument ? firstFieldDataSet(*a.argument) : -1;
            a.section = sectionOf(d >= 0 ? d : m_place.defaultDataSet);
            if (a.section < 0)
                return false;
            break;
        }
        default:
            // Headers and the title stand before the rows they would count.
            return false;
        }
        if (m_place.variableValue)
            return false;
        node.kind = Node::Aggregate;
        node.a = int(m_aggregates.size());
        m_aggregates.push_back(a);
        return true;
    }

private:
    bool fail(const QString &key, const QStringList &args = {})
    {
        if (!error.isError())
            error = ReportError::make(key, args);
        return false;
    }

    int dataSetIndex(const QString &name) const
    {
        for (size_t i = 0; i < m_datasets.size(); ++i) {
            if (m_datasets[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        return -1;
    }

    int sectionOf(int dataset) const
    {
        for (size_t s = 0; s < m_sections.size(); ++s) {
            if (m_sections[s].dataset == dataset)
                return int(s);
        }
        return m_sections.empty() || dataset >= 0 ? -1 : 0;
    }

    bool bindField(Node &node, int dataset, const QString &upper)
    {
        const int column = m_datasets[size_t(dataset)].columns.value(upper, -1);
        if (column < 0)
            return false;
        node.kind = Node::Field;
        node.a = dataset;
        node.b = column;
        return true;
    }

    // Binds an expression where the place says; the error names the object and the expression.
    bool bindExpression(Node &n, const QString &where, const QString &source)
    {
        QString name;
        bool function = false;
        if (ReportExpression::bind(n, *this, &name, &function))
            return true;
        return fail(function ? QStringLiteral("RepBadFunction") : QStringLiteral("RepUnknownName"),
                    {where, source, name});
    }

    NodePtr compileExpression(const QString &source, const QString &where)
    {
        QString reason;
        NodePtr n = ReportExpression::parse(source, &reason);
        if (!n) {
            fail(QStringLiteral("RepBadExpression"), {where, source, reason});
            return nullptr;
        }
        return bindExpression(*n, where, source) ? std::move(n) : nullptr;
    }

    bool evaluateVariables()
    {
        m_started = QDateTime::currentDateTime();
        for (const ReportVariable &v : m_report.variables)
            m_variableIndex.insert(v.name.toUpper(), int(m_variableIndex.size()));
        int index = 0;
        for (const ReportVariable &v : m_report.variables) {
            m_place = BindPlace();
            m_place.variableValue = true;
            m_place.variablesBefore = index;
            const QString source = v.value.trimmed().isEmpty() ? QStringLiteral("NULL") : v.value;
            QString reason;
            NodePtr n = ReportExpression::parse(source, &reason);
            if (!n)
                return fail(QStringLiteral("RepBadExpression"), {v.name, v.value, reason});
            QString name;
            bool function = false;
            if (!ReportExpression::bind(*n, *this, &name, &function))
                return fail(QStringLiteral("RepNotConstant"), {v.name, v.value});
            m_values << ReportExpression::eval(*n, *this);
            ++index;
        }
        m_place = BindPlace();
        return true;
    }

    bool prepareDataSet(const ReportDataSet &d)
    {
        if (!ReportEngine::looksLikeSelect(d.sql))
            return fail(QStringLiteral("RepNotSelect"), {d.name});
        DataSet set;
        set.name = d.name;
        set.parsed = FbParsedSql::parse(d.sql);
        for (const QString &p : set.parsed.names) {
            if (!m_variableIndex.contains(p.toUpper()))
                return fail(QStringLiteral("RepUnknownParam"), {d.name, p});
        }
        set.statement = std::make_unique<FbStatement>(m_db);
        if (!set.statement->prepare(m_transaction.get(), set.parsed.sql))
            return fail(QStringLiteral("RepQueryFailed"), {d.name, set.statement->lastError().message.trimmed()});
        if (!set.statement->isPlainSelect())
            return fail(QStringLiteral("RepNotSelect"), {d.name});
        for (int i = 0; i < set.statement->columnCount(); ++i) {
            const QString name = set.statement->columnInfo(i).name;
            set.columnNames << name;
            if (!set.columns.contains(name.toUpper()))
                set.columns.insert(name.toUpper(), i);
        }
        m_datasets.push_back(std::move(set));
        return true;
    }

    bool executeDataSet(int index)
    {
        DataSet &d = m_datasets[size_t(index)];
        for (int i = 0; i < d.parsed.positions.size(); ++i) {
            const int v = m_variableIndex.value(d.parsed.positions.at(i).toUpper(), -1);
            d.statement->setParam(i, m_values.value(v));
        }
        if (!d.statement->execute(m_transaction.get()))
            return fail(QStringLiteral("RepQueryFailed"), {d.name, d.statement->lastError().message.trimmed()});
        d.executed = true;
        d.consumed = false;
        d.row.clear();
        return fetch(d);
    }

    bool fetch(DataSet &d)
    {
        if (!d.statement->fetch()) {
            d.hasRow = false;
            if (d.statement->lastError().isError())
                return fail(QStringLiteral("RepQueryFailed"), {d.name, d.statement->lastError().message.trimmed()});
            return true;
        }
        const int n = d.statement->columnCount();
        d.row.resize(n);
        for (int i = 0; i < n; ++i)
            d.row[i] = d.statement->columnValue(i);
        d.hasRow = true;
        return true;
    }

    QString bandName(int index) const
    {
        const ReportBand &b = m_report.bands.at(index);
        return b.name.isEmpty() ? reportBandKindName(b.kind) + QLatin1Char(' ') + QString::number(index + 1) : b.name;
    }

    bool buildStructure()
    {
        QList<int> headers;
        int lastSection = -1;
        int footers = 0;
        for (int i = 0; i < m_report.bands.size(); ++i) {
            const ReportBand &b = m_report.bands.at(i);
            int *single = nullptr;
            switch (b.kind) {
            case ReportBandKind::Title:
                single = &m_title;
                break;
            case ReportBandKind::Summary:
                single = &m_summary;
                break;
            case ReportBandKind::PageHeader:
                single = &m_pageHeader;
                break;
            case ReportBandKind::PageFooter:
                single = &m_pageFooter;
                break;
            case ReportBandKind::GroupHeader:
                headers << i;
                break;
            case ReportBandKind::Data: {
                if (b.dataset.trimmed().isEmpty())
                    return fail(QStringLiteral("RepNoDataSet"), {bandName(i)});
                const int d = dataSetIndex(b.dataset.trimmed());
                if (d < 0)
                    return fail(QStringLiteral("RepUnknownDataSet"), {bandName(i), b.dataset});
                Section s;
                s.dataset = d;
                s.data = i;
                for (int h : headers) {
                    Group g;
                    g.header = h;
                    s.groups.push_back(std::move(g));
                }
                headers.clear();
                m_sections.push_back(std::move(s));
                lastSection = int(m_sections.size()) - 1;
                footers = 0;
                break;
            }
            case ReportBandKind::GroupFooter: {
                if (lastSection < 0 || !headers.isEmpty() ||
                    footers >= int(m_sections[size_t(lastSection)].groups.size()))
                    return fail(QStringLiteral("RepFooterWithoutHeader"), {bandName(i)});
                auto &groups = m_sections[size_t(lastSection)].groups;
                groups[groups.size() - 1 - size_t(footers)].footer = i;
                ++footers;
                break;
            }
            }
            if (single) {
                if (*single >= 0)
                    return fail(QStringLiteral("RepTwoBands"), {reportBandKindName(b.kind)});
                *single = i;
            }
        }
        if (!headers.isEmpty())
            return fail(QStringLiteral("RepHeaderWithoutData"), {bandName(headers.first())});
        return true;
    }

    bool compileBand(int index, const BindPlace &place)
    {
        m_place = place;
        Band &band = m_bands[size_t(index)];
        band.source = &m_report.bands.at(index);
        int n = 0;
        for (const ReportTextObject &o : band.source->objects) {
            ++n;
            const QString where = o.name.isEmpty() ? bandName(index) + QLatin1Char('/') + QString::number(n) : o.name;
            Text t;
            t.style = int(m_styles.size());
            m_styles.push_back(&o);
            t.rect = o.rect;
            QString reason, failed;
            if (!parseReportText(o.text, &t.pieces, &reason, &failed))
                return fail(QStringLiteral("RepBadExpression"), {where, failed, reason});
            for (ReportTextPiece &p : t.pieces) {
                if (p.expr && !bindExpression(*p.expr, where, p.source))
                    return false;
            }
            band.texts.push_back(std::move(t));
        }
        return true;
    }

    bool compileBands()
    {
        m_bands.resize(size_t(m_report.bands.size()));
        // Page bands read the first query of a data band, or the report's only query.
        int pageDataSet = !m_sections.empty() ? m_sections.front().dataset : m_datasets.size() == 1 ? 0 : -1;
        for (int i : {m_title, m_pageHeader, m_pageFooter, m_summary}) {
            if (i < 0)
                continue;
            BindPlace place;
            place.kind = m_report.bands.at(i).kind;
            place.defaultDataSet = pageDataSet;
            if (!compileBand(i, place))
                return false;
        }
        for (size_t s = 0; s < m_sections.size(); ++s) {
            Section &section = m_sections[s];
            BindPlace place;
            place.section = int(s);
            place.defaultDataSet = section.dataset;
            place.kind = ReportBandKind::Data;
            if (!compileBand(section.data, place))
                return false;
            for (size_t level = 0; level < section.groups.size(); ++level) {
                Group &g = section.groups[level];
                place.level = int(level);
                place.kind = ReportBandKind::GroupHeader;
                const ReportBand &header = m_report.bands.at(g.header);
                if (!compileBand(g.header, place))
                    return false;
                const QString condition = header.condition.trimmed();
                if (condition.isEmpty())
                    return fail(QStringLiteral("RepBadExpression"),
                                {bandName(g.header), QString(), QStringLiteral("a group needs its condition")});
                g.condition = compileExpression(condition, bandName(g.header));
                if (!g.condition)
                    return false;
                if (!header.outline.trimmed().isEmpty()) {
                    g.outline = compileExpression(header.outline, bandName(g.header));
                    if (!g.outline)
                        return false;
                }
                if (g.footer >= 0) {
                    place.kind = ReportBandKind::GroupFooter;
                    if (!compileBand(g.footer, place))
                        return false;
                }
            }
        }
        m_place = BindPlace();
        return true;
    }

    QString textOf(const Text &t) const
    {
        QString out;
        const ReportTextObject &o = *m_styles[size_t(t.style)];
        for (const ReportTextPiece &p : t.pieces) {
            out += p.literal;
            if (p.expr)
                out += shown(ReportExpression::eval(*p.expr, *this), o);
        }
        return out;
    }

    void emitBand(int index, double top)
    {
        const Band &band = m_bands[size_t(index)];
        for (const Text &t : band.texts) {
            ReportPageItem item;
            item.rect = t.rect.translated(m_report.page.left, top);
            item.text = textOf(t);
            item.style = t.style;
            m_page.items.push_back(std::move(item));
        }
    }

    double heightOf(int index) const { return m_report.bands.at(index).height; }

    void startPage(int title = -1)
    {
        ++m_pageNumber;
        m_page = ReportPage();
        m_y = m_report.page.top;
        for (Aggregate &a : m_aggregates) {
            if (a.scope == Scope::Page)
                a.accumulator.reset();
        }
        if (title >= 0) {
            emitBand(title, m_y);
            m_y += heightOf(title);
        }
        if (m_pageHeader >= 0) {
            emitBand(m_pageHeader, m_y);
            m_y += heightOf(m_pageHeader);
        }
        m_bodyTop = m_y;
        m_footerTop = m_report.page.height - m_report.page.bottom - (m_pageFooter >= 0 ? heightOf(m_pageFooter) : 0);
    }

    bool finishPage()
    {
        if (m_pageFooter >= 0)
            emitBand(m_pageFooter, m_footerTop);
        if (!m_sink->addPage(std::move(m_page)))
            return fail(QStringLiteral("RepStopped"));
        m_page = ReportPage();
        if (m_progress && !m_progress(m_pageNumber))
            return fail(QStringLiteral("RepStopped"));
        return true;
    }

    // Room for a band of that height on this page, or a new page; a band higher than a page's body stands at
    // the top of a page of its own and is cut there.
    bool makeRoom(double height)
    {
        if (m_y + height > m_footerTop + kEpsilon && m_y > m_bodyTop + kEpsilon) {
            if (!finishPage())
                return false;
            startPage();
        }
        return true;
    }

    bool place(int index)
    {
        if (!makeRoom(heightOf(index)))
            return false;
        emitBand(index, m_y);
        m_y += heightOf(index);
        return true;
    }

    void accumulate(int section)
    {
        for (Aggregate &a : m_aggregates) {
            if (a.section != section)
                continue;
            a.accumulator.add(a.argument ? ReportExpression::eval(*a.argument, *this) : QVariant(true));
        }
    }

    void resetGroups(int section, int fromLevel)
    {
        for (Aggregate &a : m_aggregates) {
            if (a.section == section && a.scope == Scope::Group && a.level >= fromLevel)
                a.accumulator.reset();
        }
    }

    bool printFooters(Section &s, int downToLevel)
    {
        for (int level = int(s.groups.size()) - 1; level >= downToLevel; --level) {
            if (s.groups[size_t(level)].footer >= 0 && !place(s.groups[size_t(level)].footer))
                return false;
        }
        return true;
    }

    bool runSection(int index)
    {
        Section &s = m_sections[size_t(index)];
        DataSet &d = m_datasets[size_t(s.dataset)];
        m_section = index;
        m_line = 0;
        // A query that an earlier data band went through runs again.
        if (d.consumed && !executeDataSet(s.dataset))
            return false;
        d.consumed = true;
        for (Aggregate &a : m_aggregates) {
            if (a.section == index && a.scope == Scope::Section)
                a.accumulator.reset();
        }
        const int levels = int(s.groups.size());
        std::vector<QVariant> values(static_cast<size_t>(levels));
        bool first = true;
        while (d.hasRow) {
            ++m_line;
            for (int level = 0; level < levels; ++level)
                values[size_t(level)] = ReportExpression::eval(*s.groups[size_t(level)].condition, *this);
            int breakAt = first ? 0 : -1;
            for (int level = 0; breakAt < 0 && level < levels; ++level) {
                if (ReportExpression::compare(values[size_t(level)], s.groups[size_t(level)].last) != 0)
                    breakAt = level;
            }
            if (!first && breakAt >= 0) {
                // The footers close the groups on the row that ended them.
                std::swap(d.row, d.previous);
                --m_line;
                const bool done = printFooters(s, breakAt);
                ++m_line;
                std::swap(d.row, d.previous);
                if (!done)
                    return false;
            }
            if (breakAt >= 0) {
                resetGroups(index, breakAt);
                for (int level = breakAt; level < levels; ++level) {
                    Group &g = s.groups[size_t(level)];
                    g.last = values[size_t(level)];
                    if (!makeRoom(heightOf(g.header)))
                        return false;
                    ReportOutlineEntry entry;
                    entry.level = level;
                    entry.text =
                        shown(g.outline ? ReportExpression::eval(*g.outline, *this) : g.last, ReportTextObject());
                    entry.page = m_pageNumber - 1;
                    entry.top = m_y;
                    m_sink->addOutline(entry);
                    emitBand(g.header, m_y);
                    m_y += heightOf(g.header);
                }
            }
            if (!makeRoom(heightOf(s.data)))
                return false;
            accumulate(index);
            emitBand(s.data, m_y);
            m_y += heightOf(s.data);
            first = false;
            std::swap(d.previous, d.row);
            if (!fetch(d))
                return false;
            if (!d.hasRow)
                std::swap(d.previous, d.row);
        }
        if (!first && !printFooters(s, 0))
            return false;
        return true;
    }

    FbDatabase *m_db;
    const ReportTemplate &m_report;
    const std::function<bool(int)> &m_progress;
    std::unique_ptr<FbTransaction> m_transaction;
    std::vector<DataSet> m_datasets;
    QHash<QString, int> m_variableIndex;
    QList<QVariant> m_values;
    std::vector<Band> m_bands;
    std::vector<Section> m_sections;
    std::vector<Aggregate> m_aggregates;
    std::vector<const ReportTextObject *> m_styles;
    int m_title = -1;
    int m_summary = -1;
    int m_pageHeader = -1;
    int m_pageFooter = -1;
    BindPlace m_place;

    ReportPageSink *m_sink = nullptr;
    ReportPage m_page;
    QDateTime m_started;
    int m_pageNumber = 0;
    int m_section = -1;
    qint64 m_line = 0;
    double m_y = 0;
    double m_bodyTop = 0;
    double m_footerTop = 0;
};

} // namespace

bool ReportEngine::looksLikeSelect(const QString &sql)
{
    int i = 0;
    const int n = int(sql.size());
    while (i < n) {
        if (sql.at(i).isSpace()) {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const int end = int(sql.indexOf(QLatin1String("*/"), i + 2));
            if (end < 0)
                return false;
            i = end + 2;
        } else {
            break;
        }
    }
    int j = i;
    while (j < n && (sql.at(j).isLetter()))
        ++j;
    const QString word = sql.mid(i, j - i).toUpper();
    return word == QLatin1String("SELECT") || word == QLatin1String("WITH");
}

bool ReportEngine::execute(const ReportTemplate &report, ReportPageSink *sink, ReportError *error,
                           const QString &fieldsOf, QStringList *names)
{
    Run run(m_database, report, m_progress);
    bool ok = run.prepare(fieldsOf);
    if (ok && names) {
        *names = run.columnsOf(0);
    } else if (ok) {
        ok = run.compile() && (!sink || run.layOut(*sink));
    }
    if (error)
        *error = ok ? ReportError() : run.error;
    return ok;
}

bool ReportEngine::check(const ReportTemplate &report, ReportError *error)
{
    return execute(report, nullptr, error, QString(), nullptr);
}

bool ReportEngine::run(const ReportTemplate &report, ReportPageSink &sink, ReportError *error)
{
    return execute(report, &sink, error, QString(), nullptr);
}

bool ReportEngine::fields(const ReportTemplate &report, const QString &dataset, QStringList *names, ReportError *error)
{
    names->clear();
    if (dataset.isEmpty()) {
        if (error)
            *error = ReportError::make(QStringLiteral("RepUnknownDataSet"), {dataset, dataset});
        return false;
    }
    return execute(report, nullptr, error, dataset, names);
}
