#pragma once

#include "catalogue/filters/FilterPack.h"

#include <QString>
#include <QStringList>

#include <functional>

class FbDatabase;
class FbTransaction;

// The goods fields the price windows give their filters, without widgets: the local filter frame over the
// goods query (alias "S") and the smart filter over the server's "store" (with the SQL condition and the
// stored queries of place 0). Set choices are read from the reference copies (CUT_ tables) at the call.
namespace GoodsFilterFields {

// The window's caption of a message key ("f_name", "KorvanNull", ...).
using Captions = std::function<QString(const QString &key)>;

enum Use { Local, Smart };

// The price manager's whole list. A window that shows fewer goods columns names the entries it keeps in
// only (column names); a heading stays only when an entry of its own follows it.
TFilterPacks packs(FbDatabase *database, FbTransaction *transaction, Use use, const Captions &caption,
                   const QStringList &only = {});

} // namespace GoodsFilterFields
