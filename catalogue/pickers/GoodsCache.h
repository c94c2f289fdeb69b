#pragma once

#include <QString>

class FbDataSet;
class FbQuery;

// The goods picker's local cache of the shop's published goods (SELECT_STORE with their placements in
// SELECT_TOPIC_STORE), filled one subtree of topics at a time from the landing tables PART_SELECT_STORE and
// PART_SELECT_TOPIC_STORE, and the statements of its grid. Every write runs in one transaction of the update
// query, taken back whole when a statement fails.
namespace GoodsCache {

// Empties the cache and the last search result (the first show of a run).
bool clear(FbQuery &update);
// Drops the placements in the topics of SUB_TREE and the goods no placement keeps any more.
bool dropSubtree(FbQuery &update);
// Puts the landing tables' placements and goods into the cache; goods there already are replaced.
bool merge(FbQuery &update);

// The grid's filters: a key of each key set (empty: any) and the visibility (0 all, 1 visible, 2 hidden).
struct Filter
{
    QString status;
    QString kind;
    QString state;
    int visible = 0;
};
// The grid's statement: the goods placed in the topic :ID in their order there, or the last search's result;
// the chosen keys are its parameters :STATUS_KEY, :KIND_KEY and :STATE_KEY.
QString gridSql(bool topic, const Filter &filter);
// Gives the dataset the filter's parameters.
void bindFilter(FbDataSet *dataSet, const Filter &filter);

} // namespace GoodsCache
