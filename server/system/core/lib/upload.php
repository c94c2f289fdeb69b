<?php
// The commands of PUT_TABLES bodies: which commands an operation allows, how they change the server's
// tables, and a set's upload in several documents, kept until its last document arrives.
// An operation named "PUT_..." uploads a whole set (its tables are replaced); any other operation is a row
// upload of a working copy (single rows are added, changed and deleted, each under the row rights; the rows
// of a few tables pass their filter first, lib/rowfilters.php).
require_once __DIR__ . '/rowfilters.php';

function is_set_upload(string $operation): bool
{
    return str_starts_with($operation, 'PUT_');
}

function operation_commands(string $operation): array
{
    return is_set_upload($operation)
        ? ['Clear', 'Insert', 'Generator', 'ClearDependent', 'Unlock']
        : ['Update', 'InsertAutoGen', 'Delete'];
}

// The COMMAND elements of a body, every one checked before any of them runs: a command the operation is
// not for, or a table outside its set, refuses the whole request.
function body_commands(DOMDocument $body, string $operation, array $tables): array
{
    $allowed = array_map(fn($e) => $e['server_table'], $tables);
    $kinds = operation_commands($operation);
    $narrowed = table_commands($operation);
    $commands = [];
    foreach ($body->documentElement->childNodes as $command) {
        if (!($command instanceof DOMElement) || $command->tagName !== 'COMMAND') {
            continue;
        }
        $name = $command->getAttribute('Name');
        $table = $command->getAttribute('TableName');
        if (!in_array($name, $kinds, true) || !in_array($table, $allowed, true)
            || (isset($narrowed[$table]) && !in_array($name, $narrowed[$table], true))) {
            throw new ShopAnswer('ACCESS_DENIED');
        }
        $commands[] = $command;
    }
    return $commands;
}

// The commands a row upload allows for some of its tables (oper_table_commands), by server table; a table
// not named there takes every command of the operation.
function table_commands(string $operation): array
{
    $q = shop_db()->prepare('SELECT server_table, commands FROM oper_table_commands WHERE command = ?');
    $q->execute([$operation]);
    $out = [];
    foreach ($q->fetchAll() as $row) {
        $out[$row['server_table']] = preg_split('/\s+/', trim($row['commands']), -1, PREG_SPLIT_NO_EMPTY);
    }
    return $out;
}

// The values of a ROW for the columns the server table has; unknown attributes are ignored.
function row_values(DOMElement $row, array $columns): array
{
    $values = [];
    foreach ($row->attributes as $a) {
        $name = strtolower($a->name);
        if (in_array($name, $columns, true)) {
            $values[$name] = $a->value;
        }
    }
    return $values;
}

// A statement prepared once per text: a set's upload runs the same insert for every row.
function prepared(string $sql): PDOStatement
{
    static $statements = [];
    return $statements[$sql] ??= shop_db()->prepare($sql);
}

function insert_row(string $table, array $values): void
{
    $names = array_keys($values);
    $sql = 'INSERT INTO ' . quoted_name($table) . ' (' . implode(', ', array_map('quoted_name', $names))
        . ') VALUES (' . implode(', ', array_fill(0, count($names), '?')) . ')';
    prepared($sql)->execute(array_values($values));
}

function update_row(string $table, string $id, array $values, ?int $owner = null): void
{
    if (count($values) === 0) {
        return;
    }
    $sets = implode(', ', array_map(fn($n) => quoted_name($n) . ' = ?', array_keys($values)));
    if ($owner === null) {
        prepared('UPDATE ' . quoted_name($table) . ' SET ' . $sets . ' WHERE id = ?')
            ->execute([...array_values($values), $id]);
    } else {
        prepared('UPDATE ' . quoted_name($table) . ' SET ' . $sets . ' WHERE id = ? AND user_id = ?')
            ->execute([...array_values($values), $id, $owner]);
    }
}

function row_id(DOMElement $row): string
{
    $id = $row->getAttribute('id');
    if (!preg_match('/^-?\d+$/', $id)) {
        throw new ShopAnswer('PHP_ERROR', 'A row without a valid id');
    }
    return $id;
}

// What the commands of one request did: the InsertAutoGen answer (server ids with the client's ids) and
// whether the sender gives its lock back.
class CommandRun
{
    public DOMDocument $answer;
    public DOMElement $answerRoot;
    public bool $generated = false;
    public bool $unlock = false;
    public array $guards;

    public function __construct(public ShopRequest $request, public string $operation)
    {
        $this->answer = new DOMDocument('1.0', 'UTF-8');
        $this->answerRoot = $this->answer->appendChild($this->answer->createElement('ANSWER'));
        $this->guards = row_guards($operation);
    }

    // Every row a command writes into a guarded table is checked: a changed row before and after (so it
    // cannot be moved out of reach), a new row once it is there, a deleted row before.
    private function guard(string $table, string $id): void
    {
        row_guard_check($this->guards, $table, $id, $this->request);
    }

    // Runs checked commands inside the caller's transaction.
    public function run(array $commands): void
    {
        $db = shop_db();
        foreach ($commands as $command) {
            $name = $command->getAttribute('Name');
            $table = $command->getAttribute('TableName');
            $columns = table_columns($table);
            // A per-user table: the sender's rows only, whatever user_id the body gives.
            $owner = table_owner($this->request, $table);
            $rows = [];
            foreach ($command->childNodes as $row) {
                if ($row instanceof DOMElement) {
                    $rows[] = $row;
                }
            }
            switch ($name) {
                case 'Insert':
                    foreach ($rows as $row) {
                        $values = row_values($row, $columns);
                        $values['id'] ??= (string)generator_next($table, $owner);
                        if ($owner !== null) {
                            $values['user_id'] = (string)$owner;
                        }
                        insert_row($table, $values);
                        $this->guard($table, $values['id']);
                    }
                    break;
                case 'Update':
                    foreach ($rows as $row) {
                        $values = row_values($row, $columns);
                        $id = row_id($row);
                        $this->guard($table, $id);
                        unset($values['id']);
                        if ($owner !== null) {
                            unset($values['user_id']);
                        }
                        foreach ($row->attributes as $a) {
                            $nulled = strtolower($a->name);
                            if (str_starts_with($nulled, 'nulled') && $a->value === '1'
                                && in_array(substr($nulled, 6), $columns, true)) {
                                $values[substr($nulled, 6)] = null;
                            }
                        }
                        $values = row_filter('Update', $table, $id, $values);
                        update_row($table, $id, $values, $owner);
                        $this->guard($table, $id);
                    }
                    break;
                case 'InsertAutoGen':
                    $result = $this->answerRoot->appendChild($this->answer->createElement('TABLE'));
                    $result->setAttribute('Name', $table);
                    $this->generated = true;
                    foreach ($rows as $row) {
                        $values = row_values($row, $columns);
                        $localId = $row->getAttribute('id');
                        $values['id'] = (string)generator_next($table, $owner);
                        if ($owner !== null) {
                            $values['user_id'] = (string)$owner;
                        }
                        $values = row_filter('InsertAutoGen', $table, $values['id'], $values);
                        insert_row($table, $values);
                        $this->guard($table, $values['id']);
                        $e = $result->appendChild($this->answer->createElement('ROW'));
                        $e->setAttribute('base_id', $values['id']);
                        $e->setAttribute('id', $localId);
                    }
                    break;
                case 'Delete':
                    $id = $command->getAttribute('ID');
                    if (!preg_match('/^-?\d+$/', $id)) {
                        throw new ShopAnswer('PHP_ERROR', 'Delete without a valid ID');
                    }
                    $this->guard($table, $id);
                    if ($owner === null) {
                        prepared('DELETE FROM ' . quoted_name($table) . ' WHERE id = ?')->execute([$id]);
                    } else {
                        prepared('DELETE FROM ' . quoted_name($table) . ' WHERE id = ? AND user_id = ?')
                            ->execute([$id, $owner]);
                    }
                    break;
                case 'Clear':
                    // Rows under row rights are never emptied wholesale.
                    if (isset($this->guards[$table])) {
                        throw new ShopAnswer('ACCESS_DENIED');
                    }
                    if ($owner === null) {
                        $db->exec('DELETE FROM ' . quoted_name($table));
                    } else {
                        prepared('DELETE FROM ' . quoted_name($table) . ' WHERE user_id = ?')->execute([$owner]);
                    }
                    break;
                case 'Generator':
                    $value = $command->getAttribute('GenValue');
                    if (!preg_match('/^-?\d+$/', $value)) {
                        throw new ShopAnswer('PHP_ERROR', 'Generator without a valid GenValue');
                    }
                    generator_set($table, (int)$value, $owner);
                    break;
                case 'ClearDependent':
                    $q = $db->prepare('SELECT * FROM table_dependents WHERE server_table = ?');
                    $q->execute([$table]);
                    foreach ($q->fetchAll() as $d) {
                        $db->exec('DELETE FROM ' . quoted_name($d['dependent_table']) . ' WHERE '
                            . quoted_name($d['dependent_column']) . ' NOT IN (SELECT id FROM ' . quoted_name($table)
                            . ')');
                    }
                    break;
                case 'Unlock':
                    $this->unlock = true;
                    break;
            }
        }
    }
}

// The place of a document in a set's upload: [part, parts] from the options "upload_part" and
// "upload_parts" (counted from 1), or null for a document that stands alone and is applied at once.
function upload_part(ShopRequest $r, string $operation): ?array
{
    $part = $r->option('upload_part');
    $parts = $r->option('upload_parts');
    if ($part === null && $parts === null) {
        return null;
    }
    if (!is_set_upload($operation) || !ctype_digit((string)$part) || !ctype_digit((string)$parts)
        || (int)$part < 1 || (int)$part > (int)$parts) {
        throw new ShopAnswer('PHP_ERROR', 'Wrong upload part ' . $part . ' of ' . $parts);
    }
    return [(int)$part, (int)$parts];
}

// The earlier documents of the sender's upload, in order; all of them must be there.
function upload_earlier_parts(ShopRequest $r, string $operation, int $part, int $parts): array
{
    $q = shop_db()->prepare('SELECT part, parts, body FROM upload_parts WHERE operation = ? AND user_id = ?
                             ORDER BY part');
    $q->execute([$operation, $r->user['id']]);
    $rows = $q->fetchAll();
    $complete = count($rows) === $part - 1;
    foreach ($rows as $i => $row) {
        $complete = $complete && (int)$row['part'] === $i + 1 && (int)$row['parts'] === $parts;
    }
    if (!$complete) {
        throw new ShopAnswer('PHP_ERROR', 'Documents of the upload are missing; send the whole set again');
    }
    return array_column($rows, 'body');
}

// Keeps a document that is not the last of its upload; the first one begins the sender's upload anew (users
// of a per-user set upload side by side).
function upload_keep(ShopRequest $r, string $operation, int $part, int $parts): void
{
    db_write(function (PDO $db) use ($r, $operation, $part, $parts) {
        if ($part === 1) {
            upload_drop($r, $operation);
        } else {
            upload_earlier_parts($r, $operation, $part, $parts);
        }
        $db->prepare('INSERT INTO upload_parts (operation, user_id, part, parts, body) VALUES (?, ?, ?, ?, ?)')
            ->execute([$operation, $r->user['id'], $part, $parts, $r->xml]);
    });
}

function upload_drop(ShopRequest $r, string $operation): void
{
    shop_db()->prepare('DELETE FROM upload_parts WHERE operation = ? AND user_id = ?')
        ->execute([$operation, $r->user['id']]);
}
