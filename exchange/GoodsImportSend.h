#pragma once

#include <QString>

class FbDatabase;
class TFServerGo;

// What every slice of an acceptance carries besides its rows.
struct ImportSendParams
{
    QString codeType;  // the key field, lower case ("code_shop", ..., "import")
    QString provider;  // a provider id, "0" for any
    QString topicId;   // the topic for new goods, "0" for none
    QString notUpdate; // "name;price;": the fields the server must not change in goods it has
};

// Sends the result rows not yet sent (V_DATA_IMP_FINAL_SEND) to "sc_data_exchange.php" with
// IMPORT_UPDATE_STORE, in ID order, slices of at most MaxPostInstr rows, on a transfer the caller began.
// After each accepted slice its rows are marked in one local transaction of their own: 2 for the rows the
// server made into new goods, 1 for the others. A refused slice and everything after it stay unmarked, so
// the next acceptance sends exactly the rows that did not get through.
class GoodsImportSend
{
public:
    enum Result {
        Accepted,
        Refused,      // the gateway has shown the server's message
        NoTopic,      // the server lacks the topic for new goods; the slice was not marked
        AnswerUnread, // the slice was accepted with an answer that names no rows; it was marked as sent
        MarkFailed,   // the marks could not be written (reported to the database error event)
    };

    static Result send(TFServerGo &gateway, FbDatabase *database, const ImportSendParams &params);
};
