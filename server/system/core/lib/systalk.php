<?php
// What the system talk and the lock status share with the rest of the server: the events that notices
// report, the chat clock, the live locks with their tables, and XML answers in the wire's code page.

// Notes an event of the shop for the notices of the other users.
function systalk_event(string $key, int $userId, string $operation = ''): void
{
    shop_db()->prepare('INSERT INTO events (key_name, user_id, operation, happened_at) VALUES (?, ?, ?, ?)')
        ->execute([$key, $userId, $operation, time()]);
}

function systalk_setting(string $name, string $default = ''): string
{
    $q = shop_db()->prepare('SELECT value FROM server_settings WHERE name = ?');
    $q->execute([$name]);
    $v = $q->fetchColumn();
    return $v === false ? $default : (string)$v;
}

// The next reading of the chat clock: local time with microseconds, later than every reading before. Runs
// inside the caller's write transaction (db_write), so readings are handed out one at a time.
function systalk_chat_tick(): string
{
    $t = microtime(true);
    $seconds = (int)floor($t);
    $now = date('Y-m-d H:i:s', $seconds) . sprintf('.%06d', min(999999, (int)(($t - $seconds) * 1e6)));
    $last = systalk_setting('chat_clock');
    if ($last !== '' && strcmp($now, $last) <= 0) {
        $d = DateTime::createFromFormat('Y-m-d H:i:s.u', $last);
        $now = $d === false ? $now : $d->modify('+1 microsecond')->format('Y-m-d H:i:s.u');
    }
    shop_db()->prepare("UPDATE server_settings SET value = ? WHERE name = 'chat_clock'")->execute([$now]);
    return $now;
}

// The live locks, one row per table of the locked operation (the operation itself when it names no set):
// holder, caption, operation, time taken, table. Expired locks are left out.
function systalk_lock_rows(?int $limit = null, int $offset = 0): array
{
    $sql = "SELECT l.user_id AS user_id, COALESCE(NULLIF(u.name, ''), u.login, '#' || l.user_id) AS user_name,
                   COALESCE(NULLIF(o.name, ''), l.name) AS oper_name, l.name AS oper_comm,
                   datetime(l.locked_at, 'unixepoch', 'localtime') AS from_time,
                   COALESCE(t.server_table, l.name) AS table_name
            FROM table_locks l
            LEFT JOIN user_shop u ON u.id = l.user_id
            LEFT JOIN operation o ON o.id = (SELECT MIN(id) FROM operation WHERE command = l.name AND COALESCE(folder, 0) = 0)
            LEFT JOIN oper_table t ON t.oper_id = o.id
            WHERE l.locked_at >= ?
            ORDER BY l.name, t.pos, t.id";
    $params = [time() - lock_lifetime_seconds()];
    if ($limit !== null) {
        $sql .= ' LIMIT ? OFFSET ?';
        $params[] = $limit;
        $params[] = $offset;
    }
    $q = shop_db()->prepare($sql);
    $q->execute($params);
    return $q->fetchAll();
}

// XML text in the wire's code page; a character the code page lacks becomes a character reference, so a
// name or a message holding one still reaches the client whole.
function systalk_wire_xml(string $xml): string
{
    $bytes = @iconv('UTF-8', shop_code_page(), $xml);
    if ($bytes !== false) {
        return $bytes;
    }
    // Piece by piece: only a piece holding such a character goes character by character (a large answer
    // with one of them stays quick).
    $out = '';
    foreach (mb_str_split($xml, 4096, 'UTF-8') as $piece) {
        $b = @iconv('UTF-8', shop_code_page(), $piece);
        if ($b !== false) {
            $out .= $b;
            continue;
        }
        foreach (mb_str_split($piece, 1, 'UTF-8') as $c) {
            $b = @iconv('UTF-8', shop_code_page(), $c);
            $out .= $b !== false ? $b : '&#' . mb_ord($c, 'UTF-8') . ';';
        }
    }
    return $out;
}

// A ZIP_RESULT answer of an XML document, as answer_zip_result, for texts of any character.
function systalk_zip_result(DOMDocument $doc): never
{
    $name = md5(uniqid('', true));
    answer_bytes('ZIP_RESULT' . $name . zip_bytes([$name . '.xml' => systalk_wire_xml(xml_text($doc))]));
}

// A table element of an answer with one child per row; NULL columns are left out.
function systalk_table(DOMDocument $doc, DOMElement $parent, string $name, array $rows, ?string $command = 'DeleteBefore'): DOMElement
{
    $table = $parent->appendChild($doc->createElement('TABLE'));
    $table->setAttribute('Name', $name);
    if ($command !== null) {
        $table->setAttribute('Command', $command);
    }
    foreach ($rows as $row) {
        $table->appendChild(row_element($doc, 'ROW', $row));
    }
    return $table;
}
