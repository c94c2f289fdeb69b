/*
 * Decides by kind, depth, caption and position what can be done at a tree node, without touching a
 * widget.
 */
#include "scripts/items/ScriptItemRules.h"

#include "scripts/ScriptKinds.h"

using namespace ScriptKinds;

ScriptItemActions ScriptItemRules::actionsFor(const ScriptNodePlace *node)
{
    ScriptItemActions a;
    if (!node)
        return a;
    const int kind = node->kind;
    a.templAdd = true;
    a.phpAdd = true;
    a.templRename = a.templRemove = kind == Template;
    a.fileAdd = kind == Template;
    a.fileRename = a.fileRemove = kind == StyleSheet || kind == JavaScript;
    a.phpRename = a.phpRemove = isPhp(kind);
    // Pages are added at a template on level 4 and so sit on level 5, which the next line
    // requires.
    a.htmlAdd = kind == Template && node->depth == 4;
    a.htmlRename = a.htmlRemove = kind == HtmlPage && node->depth == 5;
    a.imageAdd = a.imageDirAdd = kind == ImageFolder;
    a.imageRename = a.imageRemove = kind == Image;
    a.imageDirRename = a.imageDirRemove = kind == ImageFolder && node->caption != topImageFolder();
    return a;
}

bool ScriptItemRules::addsModule(const ScriptNodePlace &node)
{
    if (node.depth > 1 || node.image == OtherGroup)
        return true;
    // At depth 0, index 3 gives true and index 2 false; at depth 1 the index does not matter.
    return node.depth == 0 && node.index == 3;
}
