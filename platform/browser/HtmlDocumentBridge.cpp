/*
 * Reads and changes the DOM of the page in an EmbeddedBrowser, making the engine's asynchronous
 * script calls look like plain functions. Each operation packs its arguments into call(), which
 * runs a script in the page, waits for the answer and returns its "ok" value. Elements cross over
 * as numbers: handleOf() pairs a number with the current document name, and both go back when the
 * element is used again. A load start clears that name, and the next answer carrying one sets it.
 * Since call() runs a nested event loop, other events can be handled in the middle of an
 * operation. Failures come back as null, false, zero or empty values.
 */
#include "platform/browser/HtmlDocumentBridge.h"

#include "platform/browser/EmbeddedBrowser.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <memory>

namespace {

// The script is read from the program's resources once and kept for all bridges. If it can't be
// opened the empty text is kept as well, so later bridges inject nothing and their calls find no
// bridge object in the page.
const QString &bridgeSource()
{
    static const QString source = [] {
        QFile f(QStringLiteral(":/browser/HtmlDocumentBridge.js"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }();
    return source;
}

// Turns a text into a quoted, escaped JavaScript literal. QJsonDocument writes only arrays and
// objects at the top level, so the text goes into an array of one and the outer brackets are cut
// off: the text a gives ["a"], 5 bytes, and mid(1, 3) leaves "a" with its quotes.
QString jsonText(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// State shared by a waiting call() and the engine's callback. Both hold it through a shared_ptr,
// because the callback may come after call() has given up and returned.
struct PendingCall
{
    QVariant result;
    // Tells an answer that has arrived from one still awaited, as an arrived result may itself be
    // an invalid QVariant.
    bool done = false;
    // Set only while call() is inside its event loop; the loop lives on that call's stack and
    // isn't owned here.
    QEventLoop *loop = nullptr;
};

} // namespace

// Without a parent given, the browser owns the bridge. The browser has a single busy probe, so a
// second bridge on the same browser would take the place of the first one's, and destroying either
// clears it.
HtmlDocumentBridge::HtmlDocumentBridge(EmbeddedBrowser *browser, QObject *parent)
    : QObject(parent ? parent : browser), m_browser(browser)
{
    QWebEngineScript script;
    script.setName(QStringLiteral("kshop-document-bridge"));
    script.setWorldId(WorldId);
    // At document creation the bridge object is there before the page's content is parsed, so
    // calls can be answered while the page is still loading.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // Only the main frame gets the bridge; the documents of inner frames have none.
    script.setRunsOnSubFrames(false);
    script.setSourceCode(bridgeSource());
    // The collection is applied to documents created from now on. One already shown gets no bridge
    // until the next load, and calls to it come back without a value.
    browser->page()->scripts().insert(script);
    // Every new document names its handles anew.
    connect(browser->page(), &QWebEnginePage::loadStarted, this, [this]() { m_document.clear(); });
    // isBusy() asks the probe only once the load has ended. Each such question is a full call(),
    // so it runs an event loop and can take up to the timeout.
    browser->setBusyProbe([this]() { return pendingStyleSheets() > 0; });
}

// The probe captures this, so it must be taken out before the bridge goes; otherwise the browser's
// next isBusy() would call into a destroyed object.
HtmlDocumentBridge::~HtmlDocumentBridge()
{
    if (m_browser)
        m_browser->setBusyProbe({});
}

// Runs one operation of the page's script and waits for it. An invalid QVariant means that the
// browser is gone, the page has no bridge, the time ran out or the answer had no "ok" value;
// callers turn it into false, 0, an empty text or an empty list. After a timeout the page may
// still carry out the operation, so a false from a setter doesn't prove that nothing changed.
QVariant HtmlDocumentBridge::call(const QString &operation, const QVariantList &arguments, const QString &document)
{
    if (!m_browser)
        return {};
    // Arguments travel as one JSON array, which the script text takes as an array literal. Nested
    // lists stay nested, and an invalid QVariant becomes null.
    const QString args =
        QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(arguments)).toJson(QJsonDocument::Compact));
    // All three texts are filled in by a single arg() call. With chained calls, a "%2" or "%3"
    // inside an earlier text would be taken for a placeholder and replaced.
    const QString script = QStringLiteral("(function(){var b=window.__kshopBridge;"
                                          "return b?b.call(%1,%2,%3):{missing:true};})()")
                               .arg(jsonText(document), jsonText(operation), args);
    // Held on the heap rather than the stack, so an answer arriving after the timeout still has
    // somewhere valid to be written.
    auto pending = std::make_shared<PendingCall>();
    m_browser->page()->runJavaScript(script, WorldId, [pending](const QVariant &result) {
        pending->result = result;
        pending->done = true;
        // The loop is null if the answer comes before the wait begins or after it was given up;
        // then storing the result is enough.
        if (pending->loop)
            pending->loop->quit();
    });
    // If the callback has already run, the wait must be skipped: a quit() before exec() has no
    // effect, and the loop would run until the timeout.
    if (!pending->done) {
        QEventLoop loop;
        pending->loop = &loop;
        // With the loop as its context, the timer dies with it and cannot fire once this block is
        // left.
        QTimer::singleShot(m_timeoutMs, &loop, &QEventLoop::quit);
        // Keys and mouse clicks are held back until the answer is in, but timers, load signals and
        // other events still run. Code reached from them may call the bridge again or see
        // m_document change.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        // The loop is about to be destroyed, so a late callback must not find a pointer to it.
        pending->loop = nullptr;
    }
    // After a timeout the result is still invalid and this map is empty; m_document then stays as
    // it was and an invalid value is returned.
    const QVariantMap answer = pending->result.toMap();
    // Taken over before returning, so that handleOf(call(...)) stamps new handles with the name
    // that came with this very answer.
    if (answer.contains(QStringLiteral("doc")))
        m_document = answer.value(QStringLiteral("doc")).toString();
    // An error is only logged here. The caller sees it as a missing "ok" value, the same as any
    // other failure.
    if (answer.contains(QStringLiteral("error")))
        qWarning("document bridge: %s: %s", qPrintable(operation),
                 qPrintable(answer.value(QStringLiteral("error")).toString()));
    return answer.value(QStringLiteral("ok"));
}

// Handle numbers start at 1. A 7 becomes the pair of m_document and 7, while 0, a negative number
// or the invalid value of a failed call becomes a null handle.
HtmlElement HtmlDocumentBridge::handleOf(const QVariant &number) const
{
    const int n = number.toInt();
    return n > 0 ? HtmlElement{m_document, n} : HtmlElement{};
}

// Entries without a valid number stay in the list as null handles, so positions still match those
// of the answer.
QList<HtmlElement> HtmlDocumentBridge::handlesOf(const QVariant &numbers) const
{
    QList<HtmlElement> list;
    for (const QVariant &n : numbers.toList())
        list << handleOf(n);
    return list;
}

QVariantList HtmlDocumentBridge::numbersOf(const QList<HtmlElement> &elements)
{
    QVariantList numbers;
    for (const HtmlElement &e : elements)
        numbers << e.number;
    return numbers;
}

// One name is sent for a whole list, that of the first element, so the elements of a list must all
// come from the same document.
QString HtmlDocumentBridge::documentOf(const QList<HtmlElement> &elements)
{
    return elements.isEmpty() ? QString() : elements.first().document;
}

// Tests whether an answer came, not what it says: a page with design mode off answers false, which
// is still a valid value and counts as attached.
bool HtmlDocumentBridge::isAttached()
{
    return call(QStringLiteral("designMode"), {}).isValid();
}

// False also stands for no answer; isAttached() tells the two apart.
bool HtmlDocumentBridge::designMode()
{
    return call(QStringLiteral("designMode"), {}).toBool();
}

bool HtmlDocumentBridge::setDesignMode(bool on)
{
    return call(QStringLiteral("setDesignMode"), {on}).toBool();
}

HtmlElement HtmlDocumentBridge::body()
{
    return handleOf(call(QStringLiteral("body"), {}));
}

HtmlElement HtmlDocumentBridge::documentElement()
{
    return handleOf(call(QStringLiteral("documentElement"), {}));
}

HtmlElement HtmlDocumentBridge::elementById(const QString &id)
{
    return handleOf(call(QStringLiteral("elementById"), {id}));
}

// View coordinates are divided by the zoom to get those of the page: at zoom 1.5 the view point
// (300, 150) is looked up at (200, 100). If the browser is gone the factor doesn't matter, as
// call() returns at once.
HtmlElement HtmlDocumentBridge::elementFromPoint(const QPoint &viewPosition)
{
    const double zoom = m_browser ? m_browser->zoomFactor() : 1.0;
    return handleOf(call(QStringLiteral("elementFromPoint"), {viewPosition.x() / zoom, viewPosition.y() / zoom}));
}

// Unlike children(), the searches by tag, for images and for links don't turn a null root away;
// its number is sent on for the script to interpret.
QList<HtmlElement> HtmlDocumentBridge::elementsByTag(const QString &tag, const HtmlElement &root)
{
    return handlesOf(call(QStringLiteral("elementsByTag"), {tag, root.number}, root.document));
}

QList<HtmlElement> HtmlDocumentBridge::images(const HtmlElement &root)
{
    return handlesOf(call(QStringLiteral("images"), {root.number}, root.document));
}

QList<HtmlElement> HtmlDocumentBridge::links(const HtmlElement &root)
{
    return handlesOf(call(QStringLiteral("links"), {root.number}, root.document));
}

QList<HtmlElement> HtmlDocumentBridge::children(const HtmlElement &element)
{
    if (element.isNull())
        return {};
    return handlesOf(call(QStringLiteral("children"), {element.number}, element.document));
}

HtmlElement HtmlDocumentBridge::createStyleSheet(const QString &url, int index)
{
    return handleOf(call(QStringLiteral("createStyleSheet"), {url, index}));
}

// A failed call counts as 0, so a page without a bridge doesn't keep the browser busy through the
// probe.
int HtmlDocumentBridge::pendingStyleSheets()
{
    return call(QStringLiteral("pendingStyleSheets"), {}).toInt();
}

HtmlElement HtmlDocumentBridge::cloneDocument()
{
    return handleOf(call(QStringLiteral("cloneDocument"), {}));
}

bool HtmlDocumentBridge::removeEditorMarks(const HtmlElement &root)
{
    if (root.isNull())
        return false;
    return call(QStringLiteral("removeEditorMarks"), {root.number}, root.document).toBool();
}

QString HtmlDocumentBridge::tagName(const HtmlElement &element)
{
    if (element.isNull())
        return {};
    return call(QStringLiteral("tagName"), {element.number}, element.document).toString();
}

HtmlElement HtmlDocumentBridge::parentElement(const HtmlElement &element)
{
    if (element.isNull())
        return {};
    return handleOf(call(QStringLiteral("parentElement"), {element.number}, element.document));
}

QString HtmlDocumentBridge::innerHtml(const HtmlElement &element)
{
    if (element.isNull())
        return {};
    return call(QStringLiteral("innerHtml"), {element.number}, element.document).toString();
}

bool HtmlDocumentBridge::setInnerHtml(const HtmlElement &element, const QString &html)
{
    if (element.isNull())
        return false;
    return call(QStringLiteral("setInnerHtml"), {element.number, html}, element.document).toBool();
}

QString HtmlDocumentBridge::outerHtml(const HtmlElement &element)
{
    if (element.isNull())
        return {};
    return call(QStringLiteral("outerHtml"), {element.number}, element.document).toString();
}

// Outer HTML takes in the element itself, so look the element up again afterwards instead of going
// on with the old handle.
bool HtmlDocumentBridge::setOuterHtml(const HtmlElement &element, const QString &html)
{
    if (element.isNull())
        return false;
    return call(QStringLiteral("setOuterHtml"), {element.number, html}, element.document).toBool();
}

bool HtmlDocumentBridge::removeNode(const HtmlElement &element, bool withContent)
{
    if (element.isNull())
        return false;
    return call(QStringLiteral("removeNode"), {element.number, withContent}, element.document).toBool();
}

// The value is handed on unconverted, so a caller can tell an invalid result from an empty text.
QVariant HtmlDocumentBridge::attribute(const HtmlElement &element, const QString &name)
{
    if (element.isNull())
        return {};
    return call(QStringLiteral("attribute"), {element.number, name}, element.document);
}

bool HtmlDocumentBridge::setAttribute(const HtmlElement &element, const QString &name, const QVariant &value)
{
    if (element.isNull())
        return false;
    return call(QStringLiteral("setAttribute"), {element.number, name, value}, element.document).toBool();
}

bool HtmlDocumentBridge::removeAttribute(const HtmlElement &element, const QString &name)
{
    if (element.isNull())
        return false;
    return call(QStringLiteral("removeAttribute"), {element.number, name}, element.document).toBool();
}

// Asks for the script's operation "property"; QObject::property() of the bridge object is
// something else.
QVariant HtmlDocumentBridge::domProperty(const HtmlElement &element, const QString &name)
{
    if (element.isNull())
        return {};
    return call(QStringLiteral("property"), {element.number, name}, element.document);
}

bool HtmlDocumentBridge::setDomProperty(const HtmlElement &element, const QString &name, const QVariant &value)
{
    if (element.isNull())
        return false;
    return call(QStringLiteral("setProperty"), {element.number, name, value}, element.document).toBool();
}

// Reads one attribute of many elements in a single round trip, where a loop over attribute() would
// wait once for each element.
QVariantList HtmlDocumentBridge::attributes(const QList<HtmlElement> &elements, const QString &name)
{
    if (elements.isEmpty())
        return {};
    return call(QStringLiteral("attributes"), {numbersOf(elements), name}, documentOf(elements)).toList();
}

bool HtmlDocumentBridge::setAttributes(const QList<HtmlElement> &elements, const QString &name,
                                       const QVariantList &values)
{
    // With no elements there is nothing to change, which counts as success; a null handle in
    // setAttribute() gives false instead.
    if (elements.isEmpty())
        return true;
    return call(QStringLiteral("setAttributes"), {numbersOf(elements), name, values}, documentOf(elements)).toBool();
}

QVariantList HtmlDocumentBridge::domProperties(const QList<HtmlElement> &elements, const QString &name)
{
    if (elements.isEmpty())
        return {};
    return call(QStringLiteral("properties"), {numbersOf(elements), name}, documentOf(elements)).toList();
}

bool HtmlDocumentBridge::setDomProperties(const QList<HtmlElement> &elements, const QString &name,
                                          const QVariantList &values)
{
    if (elements.isEmpty())
        return true;
    return call(QStringLiteral("setProperties"), {numbersOf(elements), name, values}, documentOf(elements)).toBool();
}

QString HtmlDocumentBridge::styleText(const HtmlElement &element)
{
    if (element.isNull())
        return {};
    return call(QStringLiteral("styleText"), {element.number}, element.document).toString();
}

bool HtmlDocumentBridge::setStyleText(const HtmlElement &element, const QString &text)
{
    if (element.isNull())
        return false;
    return call(QStringLiteral("setStyleText"), {element.number, text}, element.document).toBool();
}

QString HtmlDocumentBridge::styleProperty(const HtmlElement &element, const QString &name)
{
    if (element.isNull())
        return {};
    return call(QStringLiteral("styleProperty"), {element.number, name}, element.document).toString();
}

bool HtmlDocumentBridge::setStyleProperty(const HtmlElement &element, const QString &name, const QString &value)
{
    if (element.isNull())
        return false;
    return call(QStringLiteral("setStyleProperty"), {element.number, name, value}, element.document).toBool();
}

QString HtmlDocumentBridge::computedStyle(const HtmlElement &element, const QString &name)
{
    if (element.isNull())
        return {};
    return call(QStringLiteral("computedStyle"), {element.number, name}, element.document).toString();
}

// No answer and an empty one both read as "None", so callers never have to deal with an empty
// type. commandStates() does the same for the selection it reports.
QString HtmlDocumentBridge::selectionType()
{
    const QString type = call(QStringLiteral("selectionType"), {}).toString();
    return type.isEmpty() ? QStringLiteral("None") : type;
}

HtmlElement HtmlDocumentBridge::selectionParentElement()
{
    return handleOf(call(QStringLiteral("selectionParentElement"), {}));
}

HtmlElement HtmlDocumentBridge::controlElement()
{
    return handleOf(call(QStringLiteral("controlElement"), {}));
}

QString HtmlDocumentBridge::selectionHtml()
{
    return call(QStringLiteral("selectionHtml"), {}).toString();
}

bool HtmlDocumentBridge::selectElementText(const HtmlElement &element)
{
    if (element.isNull())
        return false;
    return call(QStringLiteral("selectElementText"), {element.number}, element.document).toBool();
}

// Commands and selection operations carry no handle: they act on whatever document is loaded and
// on its current selection.
bool HtmlDocumentBridge::execCommand(const QString &command, const QVariant &value)
{
    return call(QStringLiteral("execCommand"), {command, value}).toBool();
}

bool HtmlDocumentBridge::pasteHtml(const QString &html)
{
    return call(QStringLiteral("pasteHtml"), {html}).toBool();
}

bool HtmlDocumentBridge::insertText(const QString &text)
{
    return call(QStringLiteral("insertText"), {text}).toBool();
}

bool HtmlDocumentBridge::queryCommandEnabled(const QString &command)
{
    return call(QStringLiteral("queryCommandEnabled"), {command}).toBool();
}

bool HtmlDocumentBridge::queryCommandState(const QString &command)
{
    return call(QStringLiteral("queryCommandState"), {command}).toBool();
}

// Fetches the states of all the commands, and the selection type if asked for, in one round trip.
// Each state arrives as a pair of flags under the command's name.
QHash<QString, HtmlDocumentBridge::CommandState> HtmlDocumentBridge::commandStates(const QStringList &commands,
                                                                                   QString *selectionType)
{
    const QVariantMap answer = call(QStringLiteral("commandStates"), {commands}).toMap();
    QHash<QString, CommandState> states;
    const QVariantMap found = answer.value(QStringLiteral("states")).toMap();
    for (const QString &command : commands) {
        // value() gives an invalid entry for a missing one, so a command the answer lacks, or all
        // of them after a failed call, still gets a state with both flags false.
        const QVariantList pair = found.value(command).toList();
        states.insert(command, {pair.value(0).toBool(), pair.value(1).toBool()});
    }
    if (selectionType) {
        *selectionType = answer.value(QStringLiteral("selection")).toString();
        if (selectionType->isEmpty())
            *selectionType = QStringLiteral("None");
    }
    return states;
}

bool HtmlDocumentBridge::wrapSelection(const QString &tag)
{
    return call(QStringLiteral("wrapSelection"), {tag}).toBool();
}

HtmlElement HtmlDocumentBridge::wholeSelectedElement()
{
    return handleOf(call(QStringLiteral("wholeSelectedElement"), {}));
}

// A DOM element cannot change its tag name, so go on with the returned handle rather than the one
// passed in.
HtmlElement HtmlDocumentBridge::replaceTag(const HtmlElement &element, const QString &tag)
{
    if (element.isNull())
        return {};
    return handleOf(call(QStringLiteral("replaceTag"), {element.number, tag}, element.document));
}

QList<HtmlElement> HtmlDocumentBridge::createLinks(const QString &marker)
{
    return handlesOf(call(QStringLiteral("createLinks"), {marker}));
}

// Each entry of the answer is a list of a handle number and two texts; fields that are missing
// become a null handle or empty texts.
QList<HtmlDocumentBridge::Ancestor> HtmlDocumentBridge::ancestors(const HtmlElement &element)
{
    QList<Ancestor> list;
    if (element.isNull())
        return list;
    for (const QVariant &entry : call(QStringLiteral("ancestors"), {element.number}, element.document).toList()) {
        const QVariantList fields = entry.toList();
        list << Ancestor{handleOf(fields.value(0)), fields.value(1).toString(), fields.value(2).toString()};
    }
    return list;
}

QVariantList HtmlDocumentBridge::attributeValues(const HtmlElement &element, const QStringList &names)
{
    if (element.isNull())
        return {};
    return call(QStringLiteral("attributeValues"), {element.number, names}, element.document).toList();
}

bool HtmlDocumentBridge::setStyleProperties(const HtmlElement &element,
                                            const QList<QPair<QString, QString>> &properties)
{
    if (element.isNull())
        return false;
    QVariantList pairs;
    // The explicit QVariant keeps each pair a list of its own. Appending a bare QVariantList would
    // join its items to the outer list: color, red and width, 5px would arrive as four texts
    // instead of two pairs. A list also keeps the caller's order, which a map would not.
    for (const auto &[name, value] : properties)
        pairs << QVariant(QVariantList{name, value});
    return call(QStringLiteral("setStyleProperties"), {element.number, pairs}, element.document).toBool();
}

QList<HtmlDocumentBridge::SheetSource> HtmlDocumentBridge::styleSheetSources()
{
    QList<SheetSource> list;
    for (const QVariant &entry : call(QStringLiteral("styleSheetSources"), {}).toList()) {
        const QVariantList fields = entry.toList();
        list << SheetSource{fields.value(0).toString(), fields.value(1).toString()};
    }
    return list;
}

QList<HtmlDocumentBridge::ContentsEntry> HtmlDocumentBridge::contentsEntries()
{
    QList<ContentsEntry> list;
    for (const QVariant &entry : call(QStringLiteral("contentsEntries"), {}).toList()) {
        const QVariantList fields = entry.toList();
        list << ContentsEntry{fields.value(0).toString(), fields.value(1).toString()};
    }
    return list;
}

bool HtmlDocumentBridge::sheetInsertRule(const HtmlElement &styleElement, const QString &rule, int index)
{
    if (styleElement.isNull())
        return false;
    return call(QStringLiteral("sheetInsertRule"), {styleElement.number, rule, index}, styleElement.document).toBool();
}

bool HtmlDocumentBridge::sheetDeleteRule(const HtmlElement &styleElement, int index)
{
    if (styleElement.isNull())
        return false;
    return call(QStringLiteral("sheetDeleteRule"), {styleElement.number, index}, styleElement.document).toBool();
}

// The answer is nested three deep: rows, cells, and for each cell its handle number and two
// integers. For [[[5,1,2]],[]] the result has two rows, the first with one cell of handle 5 and
// the values 1 and 2. The empty second row is kept, so later rows hold their index.
QList<QList<HtmlDocumentBridge::TableCell>> HtmlDocumentBridge::tableLayout(const HtmlElement &table)
{
    QList<QList<TableCell>> rows;
    if (table.isNull())
        return rows;
    for (const QVariant &row : call(QStringLiteral("tableLayout"), {table.number}, table.document).toList()) {
        QList<TableCell> cells;
        for (const QVariant &entry : row.toList()) {
            const QVariantList fields = entry.toList();
            cells << TableCell{handleOf(fields.value(0)), fields.value(1).toInt(), fields.value(2).toInt()};
        }
        rows << cells;
    }
    return rows;
}

HtmlElement HtmlDocumentBridge::insertTableRow(const HtmlElement &table, int index)
{
    if (table.isNull())
        return {};
    return handleOf(call(QStringLiteral("insertTableRow"), {table.number, index}, table.document));
}

// The row is addressed by its index in the table, not by a handle. Indexes and spans are sent as
// given; no range is checked on this side.
HtmlElement HtmlDocumentBridge::insertTableCell(const HtmlElement &table, int rowIndex, int index, int rowSpan,
                                                int colSpan)
{
    if (table.isNull())
        return {};
    return handleOf(
        call(QStringLiteral("insertTableCell"), {table.number, rowIndex, index, rowSpan, colSpan}, table.document));
}

bool HtmlDocumentBridge::deleteTableCell(const HtmlElement &table, int rowIndex, int index)
{
    if (table.isNull())
        return false;
    return call(QStringLiteral("deleteTableCell"), {table.number, rowIndex, index}, table.document).toBool();
}

// A null handle or a failed call gives an empty list, not one empty text for each name, so check
// the size before reading by index.
QStringList HtmlDocumentBridge::styleProperties(const HtmlElement &element, const QStringList &names)
{
    QStringList values;
    if (element.isNull())
        return values;
    for (const QVariant &v :
         call(QStringLiteral("styleProperties"), {element.number, names}, element.document).toList())
        values << v.toString();
    return values;
}
