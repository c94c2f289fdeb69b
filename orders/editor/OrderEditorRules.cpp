/*
 * Works out the order total from the scratch tables and answers what a field offers and who may
 * change an option. GoodsSum and OptionSteps read the rows, and LocalTotal combines them without
 * touching the database, so a caller has to post its edits first to see them counted.
 * ClientFieldChoices and OptionAllowed are separate lookups that keep no state.
 */
#include "orders/editor/OrderEditorRules.h"

#include "orders/ClientProfile.h"
#include "platform/db/FbQuery.h"
#include "shell/TDMMain.h"

namespace OrderEditorRules {

namespace {

Money moneyOf(const QVariant &v)
{
    return v.isNull() ? Money() : Money::fromDouble(v.toDouble());
}

// multiply and divide write into r, and total takes it over only when they succeed; a failed step
// or an unknown operNum leaves total unchanged.
void apply(Money &total, const OptionStep &step)
{
    Money r;
    switch (step.operNum) {
    case 1:
        total += step.modifySum;
        break;
    case 2:
        if (Money::multiply(total, step.modifySum, &r))
            total = r;
        break;
    case 3:
        total -= step.modifySum;
        break;
    case 4:
        if (step.modifySum != Money() && Money::divide(total, step.modifySum, &r))
            total = r;
        break;
    default:
        break;
    }
}

} // namespace

Money LocalTotal(Money goods, const QList<OptionStep> &steps)
{
    Money total = goods;
    // Goods of 100 with the steps add 10 (pass 2) and multiply by 2 (pass 1) give 200, then 210;
    // plain list order would give 220.
    for (int pass : {1, 2})
        for (const OptionStep &s : steps)
            if (s.sourceNum == pass)
                apply(total, s);
    return total;
}

Money GoodsSum(TDMMain *dm)
{
    Money sum;
    FbQuery q(dm->FIBDatabase);
    q.setTransaction(dm->FIBTransaction);
    q.setSql(QStringLiteral("SELECT OUT_PRICE, HOW_COUNT FROM NEW_ORDER_STORE"));
    if (!q.exec())
        return sum;
    for (; !q.eof(); q.next()) {
        // A line whose product can't be formed is left out, and a NULL price counts as 0.
        Money line;
        if (Money::multiply(moneyOf(q.value(0)), Money::fromInteger(q.value(1).toLongLong()), &line))
            sum += line;
    }
    q.close();
    return sum;
}

QList<OptionStep> OptionSteps(TDMMain *dm)
{
    QList<OptionStep> steps;
    FbQuery q(dm->FIBDatabase);
    q.setTransaction(dm->FIBTransaction);
    q.setSql(QStringLiteral("SELECT OPER_NUM, SOURCE_NUM, MODIFY_SUM FROM NEW_ORDER_OPTION_SET ORDER BY OPTION_POS, ID"));
    if (!q.exec())
        return steps;
    for (; !q.eof(); q.next())
        steps << OptionStep{q.value(0).toInt(), q.value(1).toInt(), moneyOf(q.value(2))};
    q.close();
    return steps;
}

QStringList ClientFieldChoices(TDMMain *dm, qint64 fieldId)
{
    return ClientProfile::choicesUnder(
        dm, fieldId,
        dm->SingleValue(QStringLiteral("SELECT NCF.CONTENT FROM CUT_CLIENT_FIELD CF "
                                       "JOIN NEW_ORDER_CLIENT_FIELD NCF ON CF.PARENT_ID = NCF.FIELD_ID WHERE CF.ID = :FIELD_ID"),
                        {{QStringLiteral("FIELD_ID"), fieldId}}));
}

bool OptionAllowed(TDMMain *dm, qint64 userId, qint64 optionId)
{
    // RDB$DATABASE holds one row, so the query yields 1 or 0 even when no right exists.
    return dm->SingleValue(
               QStringLiteral(
                   "SELECT CASE WHEN EXISTS (SELECT 1 FROM CUT_ORDER_RIGHT R WHERE R.OPTION_ID = :OPTION_ID AND "
                   "(R.USER_ID = :USER_ID OR R.GROUP_ID = (SELECT U.GROUP_ID FROM CUT_USER_SHOP U WHERE U.ID = :USER_ID))) "
                   "OR EXISTS (SELECT 1 FROM V_ORDER_ACCESS A WHERE A.USER_ID = :USER_ID OR "
                   "A.GROUP_ID = (SELECT U.GROUP_ID FROM CUT_USER_SHOP U WHERE U.ID = :USER_ID)) "
                   "THEN 1 ELSE 0 END FROM RDB$DATABASE"),
               {{QStringLiteral("OPTION_ID"), optionId}, {QStringLiteral("USER_ID"), userId}}) == QLatin1String("1");
}

} // namespace OrderEditorRules
