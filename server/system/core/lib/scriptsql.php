<?php
// The scripts window's look into the shop's database and site: the table tree of the server console, one
// query of the console, the search through the site's files and the tables' statistics.
//
// The console runs SQL on purpose, so the server bounds it: the query runs in a process of its own
// (lib/scriptsql_child.php) that opens the database read-only, sees the shop's tables under the site's
// prefix, refuses every action but reading (an authorizer), refuses the server's own tables (private_tables)
// and the hidden columns (the users' password digests), takes one statement, and is ended after
// scriptsql_seconds(). At most SCRIPTSQL_MAX_ROWS rows and SCRIPTSQL_MAX_BYTES bytes come back.
require_once __DIR__ . '/config.php';
require_once __DIR__ . '/answer.php';
require_once __DIR__ . '/scripts.php';
require_once __DIR__ . '/systalk.php';

const SCRIPTSQL_MAX_ROWS = 10000;
const SCRIPTSQL_MAX_BYTES = 32 * 1024 * 1024;
const SCRIPTSQL_MAX_TEXT = 100000;
// Columns no query reads and no tree shows, by table.
const SCRIPTSQL_HIDDEN_COLUMNS = ['user_shop' => ['pass_code']];

const SCRIPTS_SEARCH_MIN = 3;
const SCRIPTS_SEARCH_MAX = 200;
const SCRIPTS_SEARCH_MAX_HITS = 10000;
const SCRIPTS_SEARCH_PASSAGES = 20;
// A long line of a passage keeps this many characters on each side of its first match.
const SCRIPTS_SEARCH_LINE_SIDE = 200;
const SCRIPTS_SEARCH_SEPARATOR = '----------------------------------------';

// How long one console query may run: KSHOP_SERVER_QUERY_SECONDS (10).
function scriptsql_seconds(): float
{
    $s = (float)(getenv('KSHOP_SERVER_QUERY_SECONDS') ?: 10);
    return $s > 0 ? $s : 10;
}

function scriptsql_prefix(): string
{
    return systalk_setting('scripts_dbnick');
}

// The server's own tables: no query reads them and the tree leaves them out.
function scriptsql_private_tables(): array
{
    $names = shop_db()->query('SELECT name FROM private_tables')->fetchAll(PDO::FETCH_COLUMN);
    return array_map('strtolower', $names);
}

// The shop's tables with their columns (hidden ones left out), by name: the tables of the database that are
// neither SQLite's nor the server's own.
function scriptsql_shop_tables(): array
{
    $private = array_flip(scriptsql_private_tables());
    $names = shop_db()->query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'
                               ORDER BY name")->fetchAll(PDO::FETCH_COLUMN);
    $tables = [];
    foreach ($names as $name) {
        if (isset($private[strtolower($name)])) {
            continue;
        }
        $hidden = SCRIPTSQL_HIDDEN_COLUMNS[strtolower($name)] ?? [];
        $columns = [];
        foreach (shop_db()->query('PRAGMA table_info(' . scriptsql_quote($name) . ')')->fetchAll() as $c) {
            if (!in_array(strtolower($c['name']), $hidden, true)) {
                $columns[] = $c;
            }
        }
        $tables[$name] = $columns;
    }
    return $tables;
}

function scriptsql_quote(string $identifier): string
{
    return '"' . str_replace('"', '""', $identifier) . '"';
}

// The table tree of the console, in tree order: each table under the prefix (kind 0), its columns (kind 3,
// the type as attrib, the primary key's columns marked), and a folder "Keys" (kind 1) with its keys and
// indexes (kind 2: "PrimaryKey", "UniqueKey" or "Index", attrib the name and columns).
function scriptsql_table_tree(): array
{
    $prefix = scriptsql_prefix();
    $nodes = [];
    foreach (scriptsql_shop_tables() as $table => $columns) {
        $nodes[] = ['name' => $prefix === '' ? $table : $prefix . '_' . $table, 'tlevel' => 0, 'kind' => 0];
        $primary = [];
        foreach ($columns as $c) {
            $nodes[] = ['name' => $c['name'], 'tlevel' => 1, 'kind' => 3, 'is_key' => (int)$c['pk'] > 0 ? '1' : '',
                        'attrib' => (string)$c['type']];
            if ((int)$c['pk'] > 0) {
                $primary[(int)$c['pk']] = $c['name'];
            }
        }
        ksort($primary);
        $keys = [];
        $indexes = shop_db()->query('PRAGMA index_list(' . scriptsql_quote($table) . ')')->fetchAll();
        $hasPrimaryIndex = false;
        foreach ($indexes as $i) {
            $cols = shop_db()->query('PRAGMA index_info(' . scriptsql_quote($i['name']) . ')')->fetchAll(PDO::FETCH_COLUMN, 2);
            $kind = $i['origin'] === 'pk' ? 'PrimaryKey' : ((int)$i['unique'] === 1 ? 'UniqueKey' : 'Index');
            $hasPrimaryIndex = $hasPrimaryIndex || $kind === 'PrimaryKey';
            $shown = str_starts_with($i['name'], 'sqlite_autoindex_') ? '' : $i['name'] . ' ';
            $keys[] = ['name' => $kind, 'tlevel' => 2, 'kind' => 2, 'is_key' => $kind === 'PrimaryKey' ? '1' : '',
                       'attrib' => $shown . '(' . implode(', ', array_map('strval', $cols)) . ')'];
        }
        // A rowid key has no index of its own.
        if (!$hasPrimaryIndex && count($primary) > 0) {
            array_unshift($keys, ['name' => 'PrimaryKey', 'tlevel' => 2, 'kind' => 2, 'is_key' => '1',
                                  'attrib' => '(' . implode(', ', $primary) . ')']);
        }
        if (count($keys) > 0) {
            $nodes[] = ['name' => 'Keys', 'tlevel' => 1, 'kind' => 1];
            array_push($nodes, ...$keys);
        }
    }
    return $nodes;
}

// A number of the request ("from", "how"): digits only.
function scriptsql_number(?string $text, string $what, int $default): int
{
    $text = trim((string)$text);
    if ($text === '') {
        return $default;
    }
    if (!preg_match('/^\d{1,9}$/', $text)) {
        throw new ShopAnswer('PHP_ERROR', "The $what must be a whole number");
    }
    return (int)$text;
}

// One statement: what follows its end may only be blanks and comments.
function scriptsql_only_comments(string $text): bool
{
    return trim((string)preg_replace('~--[^\n]*|/\*.*?(\*/|$)~s', '', $text)) === '';
}

// Runs the query in the child process within the time bound: ['rows' => xml] or ['empty' => true], or throws
// the refusal.
function scriptsql_run(string $sql, int $from, int $how): array
{
    $tables = [];
    foreach (scriptsql_shop_tables() as $name => $columns) {
        $tables[$name] = array_map(fn($c) => (string)$c['name'], $columns);
    }
    $request = json_encode(['db' => shop_database_file(), 'sql' => $sql, 'from' => $from, 'how' => $how,
                            'prefix' => scriptsql_prefix(), 'tables' => $tables,
                            'private' => scriptsql_private_tables(), 'hidden' => SCRIPTSQL_HIDDEN_COLUMNS,
                            'max_bytes' => SCRIPTSQL_MAX_BYTES, 'max_text' => SCRIPTSQL_MAX_TEXT],
                           JSON_THROW_ON_ERROR | JSON_INVALID_UTF8_SUBSTITUTE);
    $command = [PHP_BINARY, '-d', 'memory_limit=256M', '-d', 'display_errors=0', '-d', 'log_errors=0',
                __DIR__ . '/scriptsql_child.php'];
    $pipes = [];
    $child = proc_open($command, [0 => ['pipe', 'r'], 1 => ['pipe', 'w'], 2 => ['file', '/dev/null', 'w']], $pipes);
    if (!is_resource($child)) {
        throw new ShopAnswer('PHP_ERROR', 'The query cannot be started');
    }
    try {
        fwrite($pipes[0], $request);
        fclose($pipes[0]);
        stream_set_blocking($pipes[1], false);
        $deadline = microtime(true) + scriptsql_seconds();
        $out = '';
        while (!feof($pipes[1])) {
            $left = $deadline - microtime(true);
            if ($left <= 0) {
                throw new ShopAnswer('SQL_ERROR', sprintf('The query ran longer than %g seconds and was stopped',
                                                          scriptsql_seconds()));
            }
            $read = [$pipes[1]];
            $none = null;
            if (@stream_select($read, $none, $none, (int)$left, (int)(fmod($left, 1) * 1e6)) > 0) {
                $out .= (string)fread($pipes[1], 1 << 20);
                if (strlen($out) > SCRIPTSQL_MAX_BYTES + 64) {
                    throw new ShopAnswer('SQL_ERROR', 'The result is larger than the server sends');
                }
            }
        }
    } finally {
        foreach ([0, 1] as $i) {
            if (is_resource($pipes[$i])) {
                fclose($pipes[$i]);
            }
        }
        $status = proc_get_status($child);
        if ($status['running']) {
            proc_terminate($child, 9);
        }
        proc_close($child);
    }
    $break = strpos($out, "\n");
    $head = $break === false ? $out : substr($out, 0, $break);
    $body = $break === false ? '' : substr($out, $break + 1);
    return match ($head) {
        'ROWS' => ['rows' => $body],
        'EMPTY' => ['empty' => true],
        'ERROR' => throw new ShopAnswer('SQL_ERROR', $body),
        default => throw new ShopAnswer('PHP_ERROR', 'The query ended without a result'),
    };
}

// The site's files the search reads: pages, modules, style sheets, scripts and HTML pages as the tree
// lists them (links and hidden files never), each with its path, name and kind.
function scripts_search_files(): array
{
    $files = [];
    foreach (site_tree() as $node) {
        if (in_array($node['kind'], [KIND_MODULE, KIND_HTML, KIND_CSS, KIND_JS, KIND_PAGE], true)) {
            $files[] = $node;
        }
    }
    return $files;
}

// A file's text (its bytes) as the window would load it: UTF-8 when it was last written so, else the code
// page; null for one that is neither.
function scripts_search_text(string $bytes, bool $unicode): ?string
{
    if ($unicode || str_starts_with($bytes, "\xEF\xBB\xBF")) {
        $bytes = str_starts_with($bytes, "\xEF\xBB\xBF") ? substr($bytes, 3) : $bytes;
        return mb_check_encoding($bytes, 'UTF-8') ? $bytes : null;
    }
    $text = @iconv(shop_code_page(), 'UTF-8', $bytes);
    return $text === false ? null : $text;
}

// The passages of a text around its matches: each matching line with the line before and after it, lines
// that touch joined, passages separated by a line of forty dashes; at most SCRIPTS_SEARCH_PASSAGES. Null
// when nothing matches.
function scripts_search_passages(string $text, string $pattern): ?string
{
    if (!preg_match_all($pattern, $text, $m, PREG_OFFSET_CAPTURE)) {
        return null;
    }
    $lines = preg_split('/\r\n|\n|\r/', $text);
    // The byte offset at which each line starts.
    $starts = [0];
    $pos = 0;
    foreach ($lines as $i => $line) {
        $pos += strlen($line);
        $pos += substr($text, $pos, 2) === "\r\n" ? 2 : 1;
        $starts[$i + 1] = $pos;
    }
    $hitLines = [];
    $line = 0;
    foreach ($m[0] as [$found, $offset]) {
        while ($line + 1 < count($lines) && $starts[$line + 1] <= $offset) {
            $line++;
        }
        $hitLines[$line] ??= $offset - $starts[$line];
    }
    $passages = [];
    $current = null;
    foreach ($hitLines as $hit => $at) {
        $first = max(0, $hit - 1);
        $last = min(count($lines) - 1, $hit + 1);
        if ($current !== null && $first <= $current['last'] + 1) {
            $current['last'] = max($current['last'], $last);
            $current['hits'][$hit] = $at;
            continue;
        }
        if ($current !== null) {
            $passages[] = $current;
        }
        if (count($passages) >= SCRIPTS_SEARCH_PASSAGES) {
            $current = null;
            break;
        }
        $current = ['first' => $first, 'last' => $last, 'hits' => [$hit => $at]];
    }
    if ($current !== null) {
        $passages[] = $current;
    }
    $texts = [];
    foreach ($passages as $p) {
        $shown = [];
        for ($i = $p['first']; $i <= $p['last']; $i++) {
            $shown[] = scripts_search_line($lines[$i], $p['hits'][$i] ?? null);
        }
        $texts[] = implode("\n", $shown);
    }
    return implode("\n" . SCRIPTS_SEARCH_SEPARATOR . "\n", $texts);
}

// A line of a passage; a long one is cut around its match (or at its start).
function scripts_search_line(string $line, ?int $matchByte): string
{
    $length = mb_strlen($line, 'UTF-8');
    if ($length <= 2 * SCRIPTS_SEARCH_LINE_SIDE) {
        return $line;
    }
    $at = $matchByte === null ? 0 : mb_strlen(substr($line, 0, $matchByte), 'UTF-8');
    $start = max(0, $at - SCRIPTS_SEARCH_LINE_SIDE);
    $cut = mb_substr($line, $start, 2 * SCRIPTS_SEARCH_LINE_SIDE, 'UTF-8');
    return ($start > 0 ? '…' : '') . $cut . ($start + 2 * SCRIPTS_SEARCH_LINE_SIDE < $length ? '…' : '');
}

// The hits of the keyword in the site's files, each ['name', 'kind', 'path', 'content'].
function scripts_search(string $keyword, bool $caseSensitive): array
{
    $length = mb_strlen($keyword, 'UTF-8');
    if ($length < SCRIPTS_SEARCH_MIN) {
        throw new ShopAnswer('PHP_ERROR', 'The search text needs at least ' . SCRIPTS_SEARCH_MIN . ' characters');
    }
    if ($length > SCRIPTS_SEARCH_MAX) {
        throw new ShopAnswer('PHP_ERROR', 'The search text is longer than ' . SCRIPTS_SEARCH_MAX . ' characters');
    }
    $pattern = '/' . preg_quote($keyword, '/') . '/u' . ($caseSensitive ? '' : 'i');
    // A keyword of ASCII alone has the same bytes in UTF-8 and in the code page: a file whose bytes lack it
    // is passed over without being decoded.
    $ascii = preg_match('/^[\x20-\x7E]+$/', $keyword) === 1;
    $attributes = site_all_attributes();
    $hits = [];
    $site = site_folder();
    // The tree's walk lists only plain files inside the site (no links), so its paths are read as they are.
    foreach (scripts_search_files() as $f) {
        $unicode = (int)($attributes[$f['path']]['unicode'] ?? 0) === 1;
        $bytes = @file_get_contents($site . $f['path']);
        if ($bytes === false || ($ascii && !$unicode &&
                                 ($caseSensitive ? strpos($bytes, $keyword) : stripos($bytes, $keyword)) === false)) {
            continue;
        }
        $text = scripts_search_text($bytes, $unicode);
        $content = $text === null ? null : scripts_search_passages($text, $pattern);
        if ($content === null) {
            continue;
        }
        if (count($hits) >= SCRIPTS_SEARCH_MAX_HITS) {
            throw new ShopAnswer('PHP_ERROR', 'The text is found in more than ' . SCRIPTS_SEARCH_MAX_HITS
                                 . ' files: search for a longer one');
        }
        $hits[] = ['name' => $f['name'], 'kind' => $f['kind'], 'path' => $f['path'], 'content' => $content];
    }
    return $hits;
}

// The rows and sizes of the shop's tables, by name (without the prefix), in name order: ['name', 'how_rows',
// 'data_length', 'data_free'] with the sizes in bytes of the table's pages and of the space free in them.
function scriptsql_table_stat(): array
{
    $sizes = [];
    foreach (shop_db()->query('SELECT name, SUM(pgsize) AS size, SUM(unused) AS free FROM dbstat GROUP BY name') as $s) {
        $sizes[$s['name']] = $s;
    }
    $rows = [];
    foreach (array_keys(scriptsql_shop_tables()) as $table) {
        $count = (int)shop_db()->query('SELECT COUNT(*) FROM ' . scriptsql_quote($table))->fetchColumn();
        $rows[] = ['name' => $table, 'how_rows' => $count, 'data_length' => (int)($sizes[$table]['size'] ?? 0),
                   'data_free' => (int)($sizes[$table]['free'] ?? 0)];
    }
    return $rows;
}
