<?php
// Orders made and changed by whole versions (sc_order_manager.php): a new order, a new version from the
// client's version body, the deletion of orders with their versions, and the goods' current data for the
// order editor's lines.
require_once __DIR__ . '/tablesets.php';

// The version tables of the body's "Init" commands, with the server table each one fills.
const VERSION_TABLES = [
    'version' => 'order_version',
    'client_field' => 'order_client_field',
    'store' => 'order_store',
    'store_option' => 'order_store_option',
    'option_set' => 'order_option_set',
];

// What the elements of ORDER_VERSION_ADD's answer are called, with the client's cache table each names.
const VERSION_ANSWER_TABLES = [
    'VERSION' => ['order_version', 'ORDER_VERSION'],
    'CLIENT' => ['order_client_field', 'ORDER_CLIENT_FIELD'],
    'STORE' => ['order_store', 'ORDER_STORE'],
    'STORE_OPTION' => ['order_store_option', 'ORDER_STORE_OPTION'],
    'OPTION' => ['order_option_set', 'ORDER_OPTION_SET'],
];

// How a version goes out: to whom the stand-in writes a notice (order_notice) for each key of key set
// ORDER_TRANSPORT.
const ORDER_TRANSPORT = [
    'kDefault' => ['buyer', 'manager'],
    'kSilent' => [],
    'kManager' => ['manager'],
];

function order_id_param(?string $value, string $what): int
{
    if ($value === null || !preg_match('/^\d{1,18}$/', $value)) {
        throw new ShopAnswer('PHP_ERROR', "Refused: \"$value\" is no $what");
    }
    return (int)$value;
}

// The rows of each version table in the body: rows of version 1 only, attributes by lower-case column.
function version_body_rows(DOMDocument $body): array
{
    $rows = array_fill_keys(array_keys(VERSION_TABLES), []);
    foreach ($body->documentElement->childNodes as $command) {
        if (!($command instanceof DOMElement) || $command->tagName !== 'COMMAND') {
            continue;
        }
        $table = $command->getAttribute('TableName');
        if ($command->getAttribute('Name') !== 'Init' || !isset(VERSION_TABLES[$table])) {
            throw new ShopAnswer('ACCESS_DENIED');
        }
        foreach ($command->childNodes as $row) {
            if (!($row instanceof DOMElement)) {
                continue;
            }
            $values = [];
            foreach ($row->attributes as $a) {
                $values[strtolower($a->name)] = $a->value;
            }
            $own = $table === 'version' ? ($values['id'] ?? '') : ($values['version_id'] ?? '');
            if ($own === '1') {
                $rows[$table][] = $values;
            }
        }
    }
    return $rows;
}

// The columns of a row that its server table has, without the ids the server gives.
function version_row_values(string $table, array $row, array $skip): array
{
    $values = [];
    foreach (table_columns($table) as $c) {
        if (!in_array($c, $skip, true) && array_key_exists($c, $row)) {
            $values[$c] = $row[$c];
        }
    }
    return $values;
}

function version_insert(PDO $db, string $table, array $values): void
{
    $db->prepare('INSERT INTO ' . quoted_name($table) . ' (' . implode(', ', array_map('quoted_name', array_keys($values)))
        . ') VALUES (' . implode(', ', array_fill(0, count($values), '?')) . ')')->execute(array_values($values));
}

// Whether the user may set a value of the order option: a right of his own or of his group for the option,
// or full access to orders; the administrators always.
function order_option_allowed(PDO $db, array $user, int $option): bool
{
    $group = (int)($user['group_id'] ?? 0);
    if ($group === 1) {
        return true;
    }
    $q = $db->prepare('SELECT (SELECT COUNT(*) FROM order_right WHERE option_id = ? AND (user_id = ? OR group_id = ?))
                            + (SELECT COUNT(*) FROM order_access WHERE user_id = ? OR group_id = ?)');
    $q->execute([$option, $user['id'], $group, $user['id'], $group]);
    return (int)$q->fetchColumn() > 0;
}

// The new order's date by the reset choice: 0 now, 1 the start of today, 2 the start of tomorrow, 3 the
// date of the version edited.
function order_reset_date(string $choice, ?string $editedDate): string
{
    return match ($choice) {
        '0' => date('Y-m-d H:i:s'),
        '1' => date('Y-m-d 00:00:00'),
        '2' => date('Y-m-d 00:00:00', strtotime('tomorrow')),
        '3' => $editedDate ?? date('Y-m-d H:i:s'),
        default => throw new ShopAnswer('PHP_ERROR', "Refused: \"$choice\" is no date choice"),
    };
}

// A table element of an answer: rows of one server table as the client's cache table takes them.
function version_answer_table(DOMDocument $answer, string $element, string $local, array $rows): void
{
    $e = $answer->documentElement->appendChild($answer->createElement($element));
    $e->setAttribute('Name', $local);
    $e->setAttribute('Command', 'PartInsert');
    foreach ($rows as $row) {
        $r = $e->appendChild($answer->createElement('ROW'));
        foreach ($row as $column => $value) {
            if ($value !== null) {
                $r->setAttribute($column, (string)$value);
            }
        }
    }
}

function order_add(ShopRequest $r): never
{
    require_right($r, 'ORDER_ADD');
    $order = db_write(function (PDO $db) {
        $id = generator_next('orders');
        $code = (string)(1000 + $id);
        $now = date('Y-m-d H:i:s');
        $db->prepare('INSERT INTO orders (id, code, version_id, date_time) VALUES (?, ?, NULL, ?)')->execute([$id, $code, $now]);
        return ['id' => $id, 'code' => $code, 'date_time' => $now];
    });
    $answer = new DOMDocument('1.0', 'UTF-8');
    $e = $answer->appendChild($answer->createElement('ANSWER'))->appendChild($answer->createElement('ORDER'));
    foreach ($order as $name => $value) {
        $e->setAttribute($name, (string)$value);
    }
    answer_zip_result(xml_text($answer));
}

function order_version_add(ShopRequest $r): never
{
    require_right($r, 'ORDER_VERSION_ADD');
    $edited = order_id_param($r->param('version_id'), 'version id');
    $reset = $r->param('reset_datetime');
    $transport = (string)$r->param('order_transport', 'kDefault');
    if (!array_key_exists($transport, ORDER_TRANSPORT)) {
        throw new ShopAnswer('PHP_ERROR', "Refused: \"$transport\" is no order transport");
    }
    $rows = version_body_rows($r->xmlDocument());
    if (count($rows['version']) !== 1) {
        throw new ShopAnswer('PHP_ERROR', 'Refused: the body holds no version row');
    }
    $user = $r->user;
    $result = db_write(function (PDO $db) use ($rows, $edited, $reset, $transport, $user) {
        $head = $rows['version'][0];
        $order = order_id_param($head['order_id'] ?? null, 'order id');
        $q = $db->prepare('SELECT version_id FROM orders WHERE id = ?');
        $q->execute([$order]);
        $current = $q->fetch(PDO::FETCH_ASSOC);
        if ($current === false) {
            throw new ShopAnswer('PHP_ERROR', "Refused: there is no order $order");
        }
        $editedDate = null;
        if ($edited > 0) {
            $q = $db->prepare('SELECT date_time FROM order_version WHERE id = ? AND order_id = ?');
            $q->execute([$edited, $order]);
            $editedDate = $q->fetchColumn();
            if ($editedDate === false) {
                throw new ShopAnswer('PHP_ERROR', "Refused: $edited is no version of the order $order");
            }
        }
        // The option rows the order had, to see which options the version changes.
        $before = [];
        if ($current['version_id'] !== null) {
            $q = $db->prepare('SELECT * FROM order_option_set WHERE version_id = ? ORDER BY id');
            $q->execute([$current['version_id']]);
            foreach ($q->fetchAll(PDO::FETCH_ASSOC) as $o) {
                $before[(int)$o['option_id']] = $o;
            }
        }
        $now = date('Y-m-d H:i:s');
        $version = generator_next('order_version');
        $values = version_row_values('order_version', $head, ['id', 'order_id', 'user_id', 'date_time']);
        version_insert($db, 'order_version', ['id' => $version, 'order_id' => $order, 'user_id' => (int)$user['id'],
                                               'date_time' => $now] + $values);
        foreach ($rows['client_field'] as $row) {
            version_insert($db, 'order_client_field', ['id' => generator_next('order_client_field'),
                'version_id' => $version] + version_row_values('order_client_field', $row, ['id', 'version_id']));
        }
        // Lines of goods the shop has; the goods options follow their line to its new id.
        $exists = $db->prepare('SELECT COUNT(*) FROM store WHERE id = ?');
        $lines = [];
        $missing = [];
        foreach ($rows['store'] as $row) {
            $exists->execute([(int)($row['store_id'] ?? 0)]);
            if ((int)$exists->fetchColumn() === 0) {
                $missing[] = ($row['name'] ?? '') !== '' ? $row['name'] : ($row['store_id'] ?? '?');
                continue;
            }
            $line = generator_next('order_store');
            $lines[(string)($row['id'] ?? '')] = $line;
            version_insert($db, 'order_store', ['id' => $line, 'version_id' => $version]
                + version_row_values('order_store', $row, ['id', 'version_id']));
        }
        foreach ($rows['store_option'] as $row) {
            $line = $lines[(string)($row['order_store_id'] ?? '')] ?? null;
            if ($line !== null) {
                version_insert($db, 'order_store_option', ['id' => generator_next('order_store_option'),
                    'version_id' => $version, 'order_store_id' => $line]
                    + version_row_values('order_store_option', $row, ['id', 'version_id', 'order_store_id']));
            }
        }
        // A value is kept only when it is one of its option's; changing an option's value takes a right. An
        // option the user may not set keeps its row of the current version whole, also when the body leaves it
        // out.
        $valueOf = $db->prepare('SELECT COUNT(*) FROM order_option_value WHERE id = ? AND option_id = ?');
        $allowed = fn(int $option) => order_option_allowed($db, $user, $option);
        foreach ($rows['option_set'] as $row) {
            $option = (int)($row['option_id'] ?? 0);
            $value = isset($row['value_id']) && $row['value_id'] !== '' ? (int)$row['value_id'] : null;
            if ($value !== null) {
                $valueOf->execute([$value, $option]);
                if ((int)$valueOf->fetchColumn() === 0) {
                    $value = null;
                }
            }
            if (!$allowed($option)) {
                $was = $before[$option]['value_id'] ?? null;
                if ($value !== ($was === null ? null : (int)$was)) {
                    throw new ShopAnswer('ACCESS_DENIED');
                }
                continue;
            }
            $values = version_row_values('order_option_set', $row, ['id', 'version_id', 'value_id']);
            version_insert($db, 'order_option_set', ['id' => generator_next('order_option_set'), 'version_id' => $version,
                                                     'value_id' => $value] + $values);
        }
        foreach ($before as $option => $row) {
            if (!$allowed($option)) {
                version_insert($db, 'order_option_set', ['id' => generator_next('order_option_set'), 'version_id' => $version]
                    + version_row_values('order_option_set', $row, ['id', 'version_id']));
            }
        }
        // A version that lost lines is kept, but does not become the order's current one.
        $stored = count($missing) === 0;
        if ($stored) {
            $db->prepare('UPDATE orders SET version_id = ? WHERE id = ?')->execute([$version, $order]);
            if ($reset !== null && $edited > 0) {
                $date = order_reset_date($reset, $editedDate);
                $db->prepare('UPDATE orders SET date_time = ? WHERE id = ?')->execute([$date, $order]);
                $db->prepare('UPDATE order_version SET date_time = ? WHERE id = ?')->execute([$date, $version]);
            }
            $notice = $db->prepare('INSERT INTO order_notice (version_id, transport, recipient, made) VALUES (?, ?, ?, ?)');
            foreach (ORDER_TRANSPORT[$transport] as $to) {
                $notice->execute([$version, $transport, $to, $now]);
            }
        }
        $tables = [];
        foreach (VERSION_ANSWER_TABLES as $element => [$table]) {
            $q = $db->prepare('SELECT * FROM ' . quoted_name($table) . ' WHERE ' . ($table === 'order_version' ? 'id' : 'version_id')
                              . ' = ? ORDER BY id');
            $q->execute([$version]);
            $tables[$element] = $q->fetchAll(PDO::FETCH_ASSOC);
        }
        return ['stored' => $stored, 'missing' => $missing, 'tables' => $tables];
    });
    $answer = new DOMDocument('1.0', 'UTF-8');
    $root = $answer->appendChild($answer->createElement('ANSWER'));
    $e = $root->appendChild($answer->createElement('RESULT'));
    $e->setAttribute('value', $result['stored'] ? 'OK' : 'INCOMPLETE');
    $e->setAttribute('message', $result['stored'] ? '' : 'Версия сохранена, но не стала текущей: в магазине нет товаров: '
                                                         . implode(', ', $result['missing']));
    foreach (VERSION_ANSWER_TABLES as $element => [, $local]) {
        version_answer_table($answer, $element, $local, $result['tables'][$element]);
    }
    answer_zip_result(xml_text($answer));
}

function order_delete(ShopRequest $r): never
{
    require_right($r, 'ORDER_DELETE');
    $ids = [];
    for ($n = 0; ($value = $r->param((string)$n)) !== null; $n++) {
        $ids[] = order_id_param($value, 'order id');
    }
    if (count($ids) === 0) {
        throw new ShopAnswer('PHP_ERROR', 'Deletion refused: no order named');
    }
    db_write(function (PDO $db) use ($ids) {
        $versions = 'SELECT id FROM order_version WHERE order_id = ?';
        foreach ($ids as $id) {
            foreach (['order_client_field', 'order_store', 'order_store_option', 'order_option_set'] as $t) {
                $db->prepare('DELETE FROM ' . $t . " WHERE version_id IN ($versions)")->execute([$id]);
            }
            $db->prepare('DELETE FROM order_notice WHERE version_id IN (' . $versions . ')')->execute([$id]);
            $db->prepare('DELETE FROM order_version WHERE order_id = ?')->execute([$id]);
            $db->prepare('DELETE FROM order_prepared WHERE order_id = ?')->execute([$id]);
            $db->prepare('DELETE FROM orders WHERE id = ?')->execute([$id]);
        }
    });
    answer_query_execute();
}

// One element per named line whose goods the shop has: its prices, stock, codes and keys now.
function order_store_refresh(ShopRequest $r): never
{
    require_right($r, 'ORDER_STORE_REFRESH');
    $answer = new DOMDocument('1.0', 'UTF-8');
    $root = $answer->appendChild($answer->createElement('ANSWER'));
    $q = shop_db()->prepare('SELECT provider_id, brand_id, pprice, rprice, price, price2, price3, how, code_shop, code_prov,
                                    code_made, meas, name, kind_key, status_key, state_key, min_order, step_order
                             FROM store WHERE id = ?');
    foreach ($r->paramLines as [$line, $store]) {
        $line = order_id_param($line, 'line id');
        $q->execute([order_id_param($store, 'goods id')]);
        $goods = $q->fetch(PDO::FETCH_ASSOC);
        if ($goods === false) {
            continue;
        }
        $e = $root->appendChild($answer->createElement('STORE'));
        $e->setAttribute('row_id', (string)$line);
        foreach ($goods as $name => $value) {
            if ($value !== null) {
                $e->setAttribute($name, (string)$value);
            }
        }
    }
    answer_zip_result(xml_text($answer));
}
