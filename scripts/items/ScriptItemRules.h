#pragma once

#include <QString>

// Which item commands the selected node of the site tree offers, and how the PHP dialog starts: the rules
// without the widgets, from the node's place in the tree.
struct ScriptNodePlace
{
    int kind = 0;
    // The node's level in the tree, 0 at the top, and its image (its kind).
    int depth = 0;
    int image = 0;
    // Its place among its siblings, from 0.
    int index = 0;
    QString caption;
};

struct ScriptItemActions
{
    bool templAdd = false, templRename = false, templRemove = false;
    bool fileAdd = false, fileRename = false, fileRemove = false;
    bool phpAdd = false, phpRename = false, phpRemove = false;
    bool htmlAdd = false, htmlRename = false, htmlRemove = false;
    bool imageAdd = false, imageRename = false, imageRemove = false;
    bool imageDirAdd = false, imageDirRename = false, imageDirRemove = false;

    // The menu headers: enabled with their add or rename command (pictures: also a folder's).
    bool templ() const { return templAdd || templRename; }
    bool file() const { return fileAdd || fileRename; }
    bool php() const { return phpAdd || phpRename; }
    bool html() const { return htmlAdd || htmlRename; }
    bool image() const { return imageAdd || imageRename || imageDirAdd || imageDirRename; }
};

namespace ScriptItemRules {

// The commands a node offers; without a node (none selected) nothing is offered.
ScriptItemActions actionsFor(const ScriptNodePlace *node);
// Whether a new PHP file starts as a module: yes, except at depths 0 and 1 outside the other group's image,
// where only the fourth top-level node starts with a module.
bool addsModule(const ScriptNodePlace &node);
// The topmost picture folders are named so and stay as they are.
inline QString topImageFolder()
{
    return QStringLiteral("images");
}

} // namespace ScriptItemRules
