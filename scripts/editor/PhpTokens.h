#pragma once

#include <QString>
#include <QStringView>

#include <functional>

// The token rules of the PHP lexer over a text: what stands between "<?php" (or "<?", "<?=") and "?>" is PHP,
// the rest is the page around it. Within PHP: comments ("//", "#", "/* */"), strings (single, double quoted,
// heredoc), variables ("$" and a name), names, numbers and single symbols; blanks separate them.
namespace PhpTokens {

enum Rule { Variable, Identifier, Number, String, Comment, Symbol };

struct Token
{
    Rule rule;
    int start;
    int length;
};

// Calls back for every PHP token in order; the callback returns false to stop.
void scan(QStringView text, const std::function<bool(const Token &)> &onToken);

} // namespace PhpTokens
