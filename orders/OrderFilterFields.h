#pragma once

#include "catalogue/filters/FilterPack.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class FbDatabase;
class FbTransaction;

// What the order manager puts into its two filters and posts to its service pages, without widgets. The
// item lists of the sets are read from the reference copies (CUT_ tables) at the moment of the call.
namespace OrderFilterFields {

// The window's caption of a message key ("f_order_id", "KorvanNull", ...).
using Captions = std::function<QString(const QString &key)>;

// The fields the smart filter may ask the server for: the order, its current version, the buyer's profile
// fields (a folder as a heading), every order option, the goods lines and the stored queries of the orders.
TFilterPacks smartFilterPacks(FbDatabase *database, FbTransaction *transaction, const Captions &caption);

// The list's display choices the local filter follows: an option or a buyer's field is offered only while
// it is chosen for the list (id above 0), under the picker's text; the goods lines' fields only while the
// list shows goods names.
struct ListChoices
{
    int optionId = 0;
    QString optionCaption;
    int optionPlusId = 0;
    QString optionPlusCaption;
    int clientFieldId = 0;
    QString clientFieldCaption;
    int clientFieldPlusId = 0;
    QString clientFieldPlusCaption;
    bool storeNames = false;
};

// The fields of the order list's own select (its aliases O, O_V, O_S, O_S_PLUS, C_F, C_F_PLUS, S).
TFilterPacks localFilterPacks(FbDatabase *database, FbTransaction *transaction, const Captions &caption,
                              const ListChoices &choices);

// The current rows a service page is told of; 0 (or none) for a list without rows.
struct ServiceRows
{
    qint64 orderId = 0;
    qint64 versionId = 0;
    qint64 clientId = 0;
    qint64 userId = 0;
    qint64 clientFieldId = 0;
    qint64 storeId = 0;
    qint64 optionId = 0;
    // The selected orders in selection order; "order_set" only for more than one.
    QList<qint64> selected;
};

// The page's form fields, each after "&": the seven ids (an empty value where a list has no row) and the
// selection's ids joined by ";".
QByteArray serviceBody(const ServiceRows &rows);

} // namespace OrderFilterFields
