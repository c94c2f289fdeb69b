<?php
// The one reader of search lines, for every script that fetches rows by the conditions the client sends
// (the order search, and the goods, client and price searches after it).
//
// The lines: an optional first "mode" = "and" or "or" (default "and"), then one line per condition named
// "?" + table + ":" + field + ":" + condition, for text, integer and set conditions optionally followed by
// ":" + key; the value is the condition's operand: a text (several lines are alternatives), a number, a
// range "from/to", a list of items in single quotes joined by ",".
//
// A host states what its lines may name: the root table whose rows a search chooses (alias "r"), and for
// every table the columns with their kinds, how a row of it belongs to a root row (SQL over "t" and "r";
// none for the root itself), and the column a line's key stands for (a profile field's id, an option's id).
// Table and column names reach SQL only from the host's own list; every value is bound. A line the reader
// cannot read, or one naming what the host does not allow, refuses the whole search: dropping it would
// fetch more than was asked.
//
// A host that names the place of its stored queries (SMART_FILTER: 0 goods, 1 orders, 2 clients) also takes
// "?KORVAN_SQL:sql:sql" = a condition on its root table and "?KORVAN_QUERY:query:query" = stored query ids
// joined by ",". They run only for a user with the right of their own (SEARCH_SQL, SEARCH_QUERY), each on a
// read-only connection as "SELECT r.id FROM root r WHERE (condition)" (a text that is a query of its own, as
// stored queries are, as "... WHERE r.id IN (query)"); the ids it finds go on as one bound value, so the
// text never meets the search's own statement. A condition that cannot run is refused with a
// plain answer, never the database's error text.

require_once __DIR__ . '/tablesets.php';

// Kinds of columns and the conditions each takes.
const SEARCH_CONDITIONS = [
    'int' => ['int_fix', 'from_to', 'int_enum', 'enum'],
    'text' => ['exact', 'like'],
    'key' => ['exact', 'like', 'enum'],   // a key name of a key set
    'money' => ['from_to'],
    'date' => ['dt_from_to'],
    'ip' => ['ip_from_to'],    // an IPv4 address kept as text
];
// Conditions that may carry a key.
const SEARCH_KEYED = ['exact', 'like', 'int_fix', 'from_to', 'int_enum', 'enum'];
// The set item that stands for an empty column.
const SEARCH_NULL_ITEM = 'KORVAN_NULL';

final class SearchHost
{
    // $tables: name => ['belongs' => ?string, 'key' => ?string, 'columns' => [column => kind]]
    // $queryPlace: the place of the host's stored queries; null when it takes no SQL or stored query lines.
    public function __construct(public string $root, public array $tables, public ?int $queryPlace = null)
    {
    }
}

final class SearchWhere
{
    public function __construct(public string $sql, public array $params, public int $conditions)
    {
    }
}

function search_refuse(string $why): never
{
    throw new ShopAnswer('PHP_ERROR', 'Search refused: ' . $why);
}

// The condition over the host's root table "r" that the lines state. $lines are [name, value] pairs in the
// order they came; names in $others (a host's own parameters) are passed over. $user (the sender) is asked
// for the rights of SQL and stored query lines.
function search_lines_where(SearchHost $host, array $lines, array $others = [], ?array $user = null): SearchWhere
{
    $mode = null;
    $parts = [];
    $params = [];
    foreach (array_values($lines) as $place => [$name, $value]) {
        if ($name === 'mode') {
            if ($place !== 0 || !in_array($value, ['and', 'or'], true)) {
                search_refuse('the mode line "' . $value . '"');
            }
            $mode = $value;
            continue;
        }
        if (in_array($name, $others, true)) {
            continue;
        }
        $parts[] = search_line_sql($host, (string)$name, (string)$value, $params, $user);
    }
    if (count($parts) === 0) {
        search_refuse('no condition');
    }
    $joiner = ($mode ?? 'and') === 'or' ? ' OR ' : ' AND ';
    return new SearchWhere('(' . implode($joiner, $parts) . ')', $params, count($parts));
}

// One condition line as SQL over "r", its values appended to $params.
function search_line_sql(SearchHost $host, string $name, string $value, array &$params, ?array $user = null): string
{
    if ($name === '?KORVAN_SQL:sql:sql' || $name === '?KORVAN_QUERY:query:query') {
        $ids = $name === '?KORVAN_SQL:sql:sql' ? search_sql_ids($host, $value, $user) : search_query_ids($host, $value, $user);
        $params[] = json_encode(array_values(array_unique($ids)));
        return 'r.id IN (SELECT value FROM json_each(?))';
    }
    if (!preg_match('/^\?([a-z_][a-z0-9_]*):([a-z_][a-z0-9_]*):([a-z_]+)(?::(\d+))?$/', $name, $m)) {
        search_refuse('the line "' . $name . '"');
    }
    [, $table, $column, $condition] = $m;
    $key = isset($m[4]) ? $m[4] : null;
    $spec = $host->tables[$table] ?? null;
    $kind = $spec['columns'][$column] ?? null;
    if ($spec === null || $kind === null) {
        search_refuse('the field ' . $table . '.' . $column);
    }
    if (!in_array($condition, SEARCH_CONDITIONS[$kind] ?? [], true)) {
        search_refuse('the condition ' . $condition . ' on ' . $table . '.' . $column);
    }
    $inner = [];
    $values = [];
    if ($key !== null) {
        if (($spec['key'] ?? null) === null || !in_array($condition, SEARCH_KEYED, true) || (int)$key <= 0) {
            search_refuse('the key of ' . $name);
        }
        $inner[] = 't.' . $spec['key'] . ' = ?';
        $values[] = (int)$key;
    }
    $root = ($spec['belongs'] ?? null) === null;
    $inner[] = search_condition_sql(($root ? 'r.' : 't.') . $column, $kind, $condition, $value, $values, $name);
    array_push($params, ...$values);
    if ($root) {
        return end($inner);
    }
    return 'EXISTS (SELECT 1 FROM ' . $table . ' t WHERE ' . $spec['belongs'] . ' AND ' . implode(' AND ', $inner) . ')';
}

function search_condition_sql(string $field, string $kind, string $condition, string $value, array &$values,
                              string $line): string
{
    switch ($condition) {
        case 'exact':
            $texts = search_text_lines($value);
            array_push($values, ...$texts);
            return $field . ' IN (' . search_marks(count($texts)) . ')';
        case 'like':
            $texts = search_text_lines($value);
            $likes = [];
            foreach ($texts as $text) {
                $likes[] = 'search_fold(' . $field . ") LIKE ? ESCAPE '\\'";
                $values[] = '%' . addcslashes(mb_strtolower($text, 'UTF-8'), '\\%_') . '%';
            }
            return '(' . implode(' OR ', $likes) . ')';
        case 'int_fix':
            $values[] = search_integer($value, $line);
            return $field . ' = ?';
        case 'from_to':
            $ends = explode('/', $value);
            if (count($ends) !== 2) {
                search_refuse('the range of ' . $line);
            }
            foreach ($ends as $end) {
                $values[] = $kind === 'money' ? search_number($end, $line) : search_integer($end, $line);
            }
            return '(' . $field . ' >= ? AND ' . $field . ' <= ?)';
        case 'dt_from_to':
            $ends = explode('/', $value);
            if (count($ends) !== 2) {
                search_refuse('the period of ' . $line);
            }
            foreach ($ends as $end) {
                $values[] = search_date_time($end, $line);
            }
            return '(' . $field . ' >= ? AND ' . $field . ' <= ?)';
        case 'ip_from_to':
            // Either end may be left empty: no bound on that side.
            $ends = explode('/', $value);
            if (count($ends) !== 2 || ($ends[0] === '' && $ends[1] === '')) {
                search_refuse('the address range of ' . $line);
            }
            $sql = [];
            foreach ($ends as $end => $address) {
                if ($address === '') {
                    continue;
                }
                $values[] = search_ip_value($address, $line);
                $sql[] = 'search_ip(' . $field . ($end === 0 ? ') >= ?' : ') <= ?');
            }
            return '(' . implode(' AND ', $sql) . ')';
        case 'int_enum':
        case 'enum':
            $items = search_items($value, $line);
            $empty = $condition === 'enum' && in_array(SEARCH_NULL_ITEM, $items, true);
            // An empty item of a number list stands for no value (a goods item without a related one).
            $items = array_values(array_filter($items, fn($i) => $i !== SEARCH_NULL_ITEM
                                                          && !($kind === 'int' && $i === '')));
            $sql = [];
            if (count($items) > 0) {
                foreach ($items as $item) {
                    $values[] = $kind === 'int' ? search_integer($item, $line) : $item;
                }
                $sql[] = $field . ' IN (' . search_marks(count($items)) . ')';
            }
            if ($empty) {
                $sql[] = $field . ' IS NULL OR ' . $field . ($kind === 'int' ? ' = 0' : " = ''");
            }
            return count($sql) > 0 ? '(' . implode(' OR ', $sql) . ')' : '(0 = 1)';
    }
    search_refuse('the condition of ' . $line);
}

function search_marks(int $count): string
{
    return implode(', ', array_fill(0, $count, '?'));
}

// The alternatives of a text condition: its lines (one line: the text itself, which may be empty).
function search_text_lines(string $value): array
{
    $lines = array_values(array_filter(preg_split('/\r\n|\n|\r/', $value), fn($l) => $l !== ''));
    return count($lines) > 0 ? $lines : [$value];
}

function search_integer(string $text, string $line): int
{
    if (!preg_match('/^-?\d{1,18}$/', $text)) {
        search_refuse('the number "' . $text . '" of ' . $line);
    }
    return (int)$text;
}

function search_number(string $text, string $line): float
{
    if (!preg_match('/^-?\d{1,15}(\.\d{1,4})?$/', $text)) {
        search_refuse('the amount "' . $text . '" of ' . $line);
    }
    return (float)$text;
}

// A wire date or date-time as the server stores it ("yyyy-mm-dd hh:mm:ss").
function search_date_time(string $text, string $line): string
{
    if (!preg_match('/^(\d{4})-(\d{2})-(\d{2})(?: (\d{2}):(\d{2}):(\d{2}))?$/', $text, $m)
        || !checkdate((int)$m[2], (int)$m[3], (int)$m[1])
        || (isset($m[4]) && ((int)$m[4] > 23 || (int)$m[5] > 59 || (int)$m[6] > 59))) {
        search_refuse('the date "' . $text . '" of ' . $line);
    }
    return sprintf('%s-%s-%s %s:%s:%s', $m[1], $m[2], $m[3], $m[4] ?? '00', $m[5] ?? '00', $m[6] ?? '00');
}

// An IPv4 address in a form that sorts as the address does ("010.000.000.017"); null for anything else.
// (A number would not do: the database's functions take PHP's integers as 32-bit ones.)
function search_ip_sortable(?string $text): ?string
{
    $text = trim((string)$text);
    if (filter_var($text, FILTER_VALIDATE_IP, FILTER_FLAG_IPV4) === false) {
        return null;
    }
    return vsprintf('%03d.%03d.%03d.%03d', array_map('intval', explode('.', $text)));
}

function search_ip_value(string $text, string $line): string
{
    $sortable = search_ip_sortable($text);
    if ($sortable === null) {
        search_refuse('the address "' . $text . '" of ' . $line);
    }
    return $sortable;
}

// The items of a list: 'a','b',... (an item holds no quote).
function search_items(string $value, string $line): array
{
    if (!preg_match("/^'[^']*'(,'[^']*')*$/", $value)) {
        search_refuse('the list of ' . $line);
    }
    preg_match_all("/'([^']*)'/", $value, $m);
    return $m[1];
}

// What the conditions call on the database: texts compared without regard to case, in any script.
function search_register(PDO $db): void
{
    $db->sqliteCreateFunction('search_fold', fn($t) => $t === null ? null : mb_strtolower((string)$t, 'UTF-8'), 1,
                              PDO::SQLITE_DETERMINISTIC);
    // A column that holds no IPv4 address is outside every range.
    $db->sqliteCreateFunction('search_ip', fn($t) => search_ip_sortable($t === null ? null : (string)$t), 1,
                              PDO::SQLITE_DETERMINISTIC);
}

// The ids of the root rows an SQL condition of the user's own finds.
function search_sql_ids(SearchHost $host, string $condition, ?array $user): array
{
    if ($host->queryPlace === null) {
        search_refuse('this search takes no SQL condition');
    }
    if ($user === null || !user_may($user, 'SEARCH_SQL')) {
        search_refuse('an SQL condition needs the right SEARCH_SQL');
    }
    return search_condition_ids($host, $condition, 'the SQL condition');
}

// The ids of the root rows that any of the stored queries of the host's place finds.
function search_query_ids(SearchHost $host, string $value, ?array $user): array
{
    if ($host->queryPlace === null) {
        search_refuse('this search takes no stored query');
    }
    if ($user === null || !user_may($user, 'SEARCH_QUERY')) {
        search_refuse('a stored query needs the right SEARCH_QUERY');
    }
    if (!preg_match('/^\d{1,18}(,\d{1,18})*$/', $value)) {
        search_refuse('the stored queries "' . $value . '"');
    }
    $ids = [];
    $q = shop_db()->prepare('SELECT name, sql_txt FROM smart_filter WHERE id = ? AND place = ?');
    foreach (array_unique(array_map('intval', explode(',', $value))) as $id) {
        $q->execute([$id, $host->queryPlace]);
        $query = $q->fetch(PDO::FETCH_ASSOC);
        $q->closeCursor();
        if ($query === false) {
            search_refuse('there is no stored query ' . $id . ' here');
        }
        array_push($ids, ...search_condition_ids($host, (string)$query['sql_txt'], 'the stored query "' . $query['name'] . '"'));
    }
    return $ids;
}

// Runs a condition on the host's root table on a connection that cannot write. A text that is a query of
// its own ("SELECT id FROM {DBNICK}_store WHERE ...", as the key set editor keeps stored queries) names the
// root rows it finds; the stand-in's tables carry no "{DBNICK}_" prefix.
function search_condition_ids(SearchHost $host, string $condition, string $what): array
{
    $condition = str_replace('{DBNICK}_', '', trim($condition));
    if ($condition === '' || str_contains($condition, ';')) {
        search_refuse($what . ' must be one condition, without ";"');
    }
    $sql = preg_match('/^select\b/i', $condition)
        ? 'SELECT r.id FROM ' . $host->root . ' r WHERE r.id IN (' . $condition . ')'
        : 'SELECT r.id FROM ' . $host->root . ' r WHERE (' . $condition . ')';
    try {
        return array_map('intval', search_read_only_db()->query($sql)->fetchAll(PDO::FETCH_COLUMN));
    } catch (Throwable $e) {
        error_log('Search condition refused: ' . $e->getMessage());
        search_refuse($what . ' cannot be run on ' . $host->root);
    }
}

function search_read_only_db(): PDO
{
    static $db = null;
    if ($db === null) {
        $db = new PDO('sqlite:' . shop_database_file(), null, null,
                      [PDO::SQLITE_ATTR_OPEN_FLAGS => PDO::SQLITE_OPEN_READONLY]);
        $db->setAttribute(PDO::ATTR_ERRMODE, PDO::ERRMODE_EXCEPTION);
        $db->exec('PRAGMA busy_timeout = ' . DB_BUSY_TIMEOUT_MS);
        $db->exec('PRAGMA query_only = ON');
    }
    return $db;
}
