<?php
// The goods import: IMPORT_UPDATE_STORE takes one slice of the client's result rows ("Import" of table
// "store"), finds the goods each row names by the chosen key field (and provider), updates them except the
// fields the client must not change, and makes the rows it finds no goods for into new goods in the chosen
// topic. The answer names the rows that became new goods by their id (the client's line number).
require __DIR__ . '/lib/shop.php';
require_once __DIR__ . '/lib/tablesets.php';

// The key fields the client may choose, with the goods column each one is matched against.
const IMPORT_KEYS = [
    'store_id' => 'id',
    'code_shop' => 'code_shop',
    'code_prov' => 'code_prov',
    'code_made' => 'code_made',
    'name' => 'name',
    'import' => null,
];

function import_int_param(ShopRequest $r, string $name): int
{
    $value = (string)$r->param($name, '0');
    if (!preg_match('/^\d+$/', $value)) {
        throw new ShopAnswer('PHP_ERROR', "The parameter $name is not a number");
    }
    return (int)$value;
}

// The goods that a row names; none for the key "import" or an empty key value.
function import_matches(PDO $db, string $codeType, DOMElement $row, int $provider): array
{
    $column = IMPORT_KEYS[$codeType];
    if ($column === null) {
        return [];
    }
    $key = $row->getAttribute($codeType);
    if ($key === '') {
        return [];
    }
    $sql = 'SELECT id FROM store WHERE ' . quoted_name($column) . ' = ?';
    $args = [$key];
    if ($provider > 0) {
        $sql .= ' AND provider_id = ?';
        $args[] = $provider;
    }
    $q = $db->prepare($sql);
    $q->execute($args);
    return $q->fetchAll(PDO::FETCH_COLUMN);
}

function import_update_store(ShopRequest $r): never
{
    require_right($r, 'IMPORT_UPDATE_STORE');
    $codeType = strtolower((string)$r->param('code_type', ''));
    if (!array_key_exists($codeType, IMPORT_KEYS)) {
        throw new ShopAnswer('PHP_ERROR', 'Unknown key field ' . $codeType);
    }
    $provider = import_int_param($r, 'provider');
    $topic = import_int_param($r, 'topic_id');
    // What a row may set: the goods columns it names, never the id, never the kept fields.
    $columns = array_values(array_diff(table_columns('store'), ['id', 'create_time', 'update_time']));
    $kept = array_filter(explode(';', strtolower((string)$r->param('not_update', ''))), 'strlen');
    $updatable = array_values(array_diff($columns, $kept));
    $body = $r->xmlDocument();

    $answer = new DOMDocument('1.0', 'UTF-8');
    $table = $answer->appendChild($answer->createElement('ANSWER'))->appendChild($answer->createElement('TABLE'));
    $table->setAttribute('Name', 'DATA_IMP_FINAL');
    $now = date('Y-m-d H:i:s');
    // The whole slice holds the write lock from its start, the topic's check included.
    $found = db_write(function (PDO $db) use ($topic, $body, $answer, $table, $columns, $updatable, $codeType,
                                             $provider, $now) {
        if ($topic > 0) {
            $q = $db->prepare('SELECT COUNT(*) FROM topic WHERE id = ?');
            $q->execute([$topic]);
            if ((int)$q->fetchColumn() === 0) {
                return false;
            }
        }
        $pos = (int)$db->query('SELECT COALESCE(MAX(pos), 0) FROM topic_store')->fetchColumn();
        foreach ($body->documentElement->childNodes as $command) {
            if (!($command instanceof DOMElement) || $command->tagName !== 'COMMAND') {
                continue;
            }
            if ($command->getAttribute('Name') !== 'Import' || $command->getAttribute('TableName') !== 'store') {
                throw new ShopAnswer('ACCESS_DENIED');
            }
            foreach ($command->childNodes as $row) {
                if (!($row instanceof DOMElement)) {
                    continue;
                }
                $line = $row->getAttribute('id');
                if (!preg_match('/^\d+$/', $line)) {
                    throw new ShopAnswer('PHP_ERROR', 'A row without a valid id');
                }
                $values = [];
                foreach ($columns as $c) {
                    if ($row->hasAttribute($c)) {
                        $values[$c] = $row->getAttribute($c);
                    }
                }
                $matches = import_matches($db, $codeType, $row, $provider);
                if (count($matches) > 0) {
                    $set = array_intersect_key($values, array_flip($updatable));
                    $set['update_time'] = $now;
                    $sql = 'UPDATE store SET ' . implode(', ', array_map(fn($c) => quoted_name($c) . ' = ?',
                        array_keys($set))) . ' WHERE id = ?';
                    $update = $db->prepare($sql);
                    foreach ($matches as $id) {
                        $update->execute([...array_values($set), $id]);
                    }
                    continue;
                }
                if ($topic === 0) {
                    continue;
                }
                if ($provider > 0 && !isset($values['provider_id'])) {
                    $values['provider_id'] = (string)$provider;
                }
                $id = generator_next('store');
                $values = ['id' => (string)$id, 'create_time' => $now, 'update_time' => $now] + $values;
                $db->prepare('INSERT INTO store (' . implode(', ', array_map('quoted_name', array_keys($values)))
                    . ') VALUES (' . implode(', ', array_fill(0, count($values), '?')) . ')')
                    ->execute(array_values($values));
                $db->prepare('INSERT INTO topic_store (id, topic_id, store_id, pos) VALUES (?, ?, ?, ?)')
                    ->execute([generator_next('topic_store'), $topic, $id, ++$pos]);
                $e = $table->appendChild($answer->createElement('ROW'));
                $e->setAttribute('id', $line);
                $e->setAttribute('base_id', (string)$id);
            }
        }
        return true;
    });
    if (!$found) {
        answer_return_value('NO_TOPIC');
    }
    answer_zip_result(xml_text($answer));
}

shop_run([
    'IMPORT_UPDATE_STORE' => 'import_update_store',
]);
