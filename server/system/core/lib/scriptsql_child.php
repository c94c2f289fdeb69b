<?php
// One query of the scripts window's server console, run by lib/scriptsql.php in a process of its own so that
// the request can end it at its time bound. Reads the request as JSON on standard input (the database file,
// the query, from, how, the prefix, the shop's tables with the columns a query may see, the server's own
// tables, the hidden columns, the bound on the result's bytes) and writes one of
//     "ROWS\n" and the result's XML (UTF-8)      "EMPTY\n"      "ERROR\n" and the reason
// The database is opened read-only; the shop's tables are seen under the prefix through views of the
// connection's own temporary schema that leave the hidden columns out; an authorizer lets the statement
// only read, and never read the server's own tables or a hidden column.
if (PHP_SAPI !== 'cli') {
    exit(1);
}

function child_answer(string $head, string $body = ''): never
{
    echo $head, "\n", $body;
    exit(0);
}

function child_quote(string $identifier): string
{
    return '"' . str_replace('"', '""', $identifier) . '"';
}

// Text as XML 1.0 takes it: valid UTF-8 without the control characters it forbids.
function child_xml_text(string $text): string
{
    $text = mb_scrub($text, 'UTF-8');
    $text = (string)preg_replace('/[\x00-\x08\x0B\x0C\x0E-\x1F]/', "\u{FFFD}", $text);
    return htmlspecialchars($text, ENT_XML1 | ENT_QUOTES | ENT_SUBSTITUTE, 'UTF-8');
}

function child_float(float $f): string
{
    if (is_nan($f)) {
        return 'nan';
    }
    if (is_infinite($f)) {
        return $f > 0 ? 'inf' : '-inf';
    }
    return json_encode($f);
}

$in = json_decode((string)stream_get_contents(STDIN), true);
if (!is_array($in)) {
    child_answer('ERROR', 'The query request cannot be read');
}
set_error_handler(function (int $level, string $message): bool {
    throw new ErrorException($message, 0, $level);
});

try {
    $db = new SQLite3($in['db'], SQLITE3_OPEN_READONLY);
    $db->enableExceptions(true);
    $db->busyTimeout(5000);
    $prefix = (string)$in['prefix'];
    foreach ($in['tables'] as $table => $columns) {
        if (count($columns) === 0) {
            continue;
        }
        $view = $prefix === '' ? null : $prefix . '_' . $table;
        if ($view !== null && !isset($in['tables'][$view])) {
            $db->exec('CREATE TEMP VIEW ' . child_quote($view) . ' AS SELECT '
                      . implode(', ', array_map('child_quote', $columns)) . ' FROM main.' . child_quote((string)$table));
        }
    }
    $private = array_flip($in['private']);
    $hidden = [];
    foreach ($in['hidden'] as $table => $columns) {
        foreach ($columns as $column) {
            $hidden[strtolower($table) . '.' . strtolower($column)] = true;
        }
    }
    $db->setAuthorizer(function (int $action, ?string $a, ?string $b) use ($private, $hidden): int {
        switch ($action) {
            case SQLite3::SELECT:
            case SQLite3::RECURSIVE:
                return SQLite3::OK;
            case SQLite3::READ:
                $table = strtolower((string)$a);
                return isset($private[$table]) || isset($hidden[$table . '.' . strtolower((string)$b)])
                    ? SQLite3::DENY : SQLite3::OK;
            case SQLite3::FUNCTION:
                return strtolower((string)$b) === 'load_extension' ? SQLite3::DENY : SQLite3::OK;
            default:
                return SQLite3::DENY;
        }
    });

    $sql = (string)$in['sql'];
    $statement = $db->prepare($sql);
    $first = $statement === false ? '' : (string)$statement->getSQL();
    $rest = substr($sql, strlen($first));
    if (trim((string)preg_replace('~--[^\n]*|/\*.*?(\*/|$)~s', '', $first)) === '') {
        child_answer('ERROR', 'The query is empty');
    }
    if (trim((string)preg_replace('~--[^\n]*|/\*.*?(\*/|$)~s', '', $rest)) !== '') {
        child_answer('ERROR', 'Only one statement is run at a time');
    }
    if (!$statement->readOnly()) {
        child_answer('ERROR', 'Only a statement that reads is run');
    }
    $result = $statement->execute();
    $count = $result->numColumns();
    $from = max(0, (int)$in['from']);
    $how = max(1, (int)$in['how']);
    $maxBytes = (int)$in['max_bytes'];
    for ($skipped = 0; $skipped < $from; $skipped++) {
        if ($result->fetchArray(SQLITE3_NUM) === false) {
            child_answer('EMPTY');
        }
    }
    // Each column's type over its values: integer, float (integers and floats), blob, or text for a mix.
    $types = array_fill(0, $count, null);
    $sizes = array_fill(0, $count, 0);
    $rows = [];
    $bytes = 0;
    while (count($rows) < $how && ($row = $result->fetchArray(SQLITE3_NUM)) !== false) {
        $cells = [];
        for ($i = 0; $i < $count; $i++) {
            $t = $result->columnType($i);
            $v = $row[$i];
            if ($t === SQLITE3_NULL) {
                $cells[] = null;
                continue;
            }
            $kind = match ($t) { SQLITE3_INTEGER => 'integer', SQLITE3_FLOAT => 'float', SQLITE3_BLOB => 'blob',
                                 default => 'text' };
            $types[$i] = match (true) {
                $types[$i] === null, $types[$i] === $kind => $kind,
                in_array($types[$i], ['integer', 'float'], true) && in_array($kind, ['integer', 'float'], true) => 'float',
                default => 'text',
            };
            $cells[] = [$kind, $v];
            if ($kind === 'blob') {
                $sizes[$i] = max($sizes[$i], strlen($v));
                $bytes += 2 * strlen($v);
            } elseif ($kind === 'text') {
                $sizes[$i] = max($sizes[$i], mb_strlen($v, 'UTF-8'));
                $bytes += strlen($v);
            } else {
                $bytes += 24;
            }
        }
        $rows[] = $cells;
        if ($bytes > $maxBytes) {
            child_answer('ERROR', 'The result is larger than the server sends');
        }
    }
    if (count($rows) === 0) {
        child_answer('EMPTY');
    }
    $xml = '<DIRERADORA><FIELDS>';
    for ($i = 0; $i < $count; $i++) {
        $type = $types[$i] ?? 'text';
        $size = in_array($type, ['text', 'blob'], true) ? max(1, $sizes[$i]) : 0;
        $xml .= '<FIELD name="' . child_xml_text($result->columnName($i)) . '" type="' . $type . '" size="' . $size . '"/>';
    }
    $xml .= '</FIELDS><ROWS>';
    foreach ($rows as $cells) {
        $xml .= '<ROW>';
        foreach ($cells as $i => $cell) {
            if ($cell === null) {
                $xml .= '<N/>';
                continue;
            }
            [$kind, $v] = $cell;
            $text = match ($kind) {
                'blob' => strtoupper(bin2hex($v)),
                'float' => child_float($v),
                'integer' => (string)$v,
                default => child_xml_text($v),
            };
            $xml .= '<V>' . $text . '</V>';
        }
        $xml .= '</ROW>';
    }
    child_answer('ROWS', $xml . '</ROWS></DIRERADORA>');
} catch (Throwable $e) {
    $message = $e->getMessage();
    // SQLite's reason without PHP's words around it.
    $message = (string)preg_replace('/^Unable to (prepare|execute) statement: (\d+, )?/', '', $message);
    child_answer('ERROR', $message);
}
