#pragma once

#include <QString>
#include <QVariant>

class QDomDocument;
class TDMMain;

// The order editor's work on the scratch version beyond local editing, without widgets: the server's
// calculation written back, and the buyer tools of the buyer page.
namespace OrderCalc {

// ORDER_VERSION_CALC's answer into the scratch tables, whole or not at all: VERSION, CLIENT, STORE,
// STORE_OPTION and OPTION, each only into its own NEW_ORDER_ table (an element that is missing is skipped),
// then each line generator at the larger of the element's RowsCount and its table's highest id. An element
// that names another table, or a RowsCount that is no whole number, refuses the answer before anything is
// written (reason tells why); a failed store takes back what went before it. False when nothing was written.
bool storeAnswer(TDMMain *dm, const QDomDocument &answer, QString *reason);

// The version's buyer (NULL for a new buyer).
QVariant clientId(TDMMain *dm);
// A new buyer: the version loses its buyer id, the typed fields stay.
bool newClient(TDMMain *dm);
// Every field of the version emptied; the buyer id stays.
bool clearFields(TDMMain *dm);
// The version's fields follow the profile's definitions (CUT_CLIENT_FIELD): a field's row takes its names
// and places (its value stays), a new field gets an empty row, a row of a removed field goes.
bool refreshFields(TDMMain *dm);
// A found buyer (SEARCH_CLIENT_FIELD) taken into the version: each field its value (NULL where the buyer has
// none), and the buyer's id.
bool takeClient(TDMMain *dm, qint64 clientId);

} // namespace OrderCalc

#include <QByteArray>

namespace OrderCalc {

// What the editor's service pages are posted of the version and its current rows (texts as they go, before
// encoding; an empty dataset gives an empty text).
struct ServiceIds
{
    QString orderId;        // 0 for a new order
    QString versionId;      // the version edited, 0 for none
    QString clientId;       // the version's buyer, 0 for none
    QString userId;         // the user of the order manager's current version, 0 for a new order
    QString clientFieldRow; // the current buyer field's row
    QString clientField;    // and its profile field
    QString storeRow;       // the current goods line
    QString store;          // and its goods
    QString storeOption;    // the current goods option's option
    QString orderOption;    // the current order option's option
};
// The ten fields, each beginning with "&", every value form URL-encoded.
QByteArray serviceBody(const ServiceIds &ids);

} // namespace OrderCalc
