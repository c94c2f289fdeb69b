<?php
// The client manager's sets and commands with their rights and captions, and a demo: fifty clients (the
// order demo's ten buyers among them) in the client rules' buyer groups with the values of every profile
// field, and a country above the city (the city's value list depends on the chosen country). The managers
// fetch, create, delete and save clients; the reader only fetches.
require_once __DIR__ . '/../system/core/lib/setdefine.php';

$managers = array_values(array_filter([demo_group_of($db, 'менеджер')]));
$readers = array_values(array_unique(array_filter([...$managers, demo_group_of($db, 'reader')])));

// The demo profile's country above its city: the city's codes begin with the code of their country.
$city = $db->query("SELECT id, tindex, absindex FROM client_field WHERE skey = 'CITY'")->fetch(PDO::FETCH_ASSOC);
$countryId = null;
if ($city !== false && (int)$db->query("SELECT COUNT(*) FROM client_field WHERE skey = 'COUNTRY'")->fetchColumn() === 0) {
    $countryId = 1 + (int)$db->query('SELECT COALESCE(MAX(id), 0) FROM client_field')->fetchColumn();
    $db->prepare('UPDATE client_field SET absindex = absindex + 1 WHERE absindex >= ?')->execute([$city['absindex']]);
    $db->prepare("INSERT INTO client_field (id, skey, name, tindex, tlevel, absindex, folder, kind_key, spec_key)
                  VALUES (?, 'COUNTRY', 'Страна', ?, 1, ?, 0, 'kSet', 'kDefault')")
        ->execute([$countryId, $city['tindex'], $city['absindex']]);
    $db->prepare('UPDATE client_field SET parent_id = ? WHERE id = ?')->execute([$countryId, $city['id']]);
    $nextSet = fn() => 1 + (int)$db->query('SELECT COALESCE(MAX(id), 0) FROM client_field_set')->fetchColumn();
    $set = $db->prepare("INSERT INTO client_field_set (id, field_id, code, name, kind_key, pos) VALUES (?, ?, ?, ?, 'kDefault', ?)");
    $set->execute([$nextSet(), $countryId, '01', 'Россия', 1]);
    $set->execute([$nextSet(), $countryId, '02', 'Беларусь', 2]);
    $db->prepare("UPDATE client_field_set SET code = '01' || code WHERE field_id = ?")->execute([$city['id']]);
    $pos = 1 + (int)$db->query('SELECT COALESCE(MAX(pos), 0) FROM client_field_set WHERE field_id = ' . (int)$city['id'])
        ->fetchColumn();
    foreach (['Минск', 'Гомель', 'Брест'] as $n => $name) {
        $set->execute([$nextSet(), $city['id'], sprintf('02%02d', $n + 1), $name, $pos + $n]);
    }
}

// Fifty clients, the same every time; the order demo's buyers keep their ids.
if ((int)$db->query('SELECT COUNT(*) FROM client')->fetchColumn() === 0) {
    $lastNames = ['Иванов', 'Смирнова', 'Кузнецов', 'Попова', 'Соколов', 'Лебедева', 'Новиков', 'Морозова', 'Волков',
                  'Фёдорова', 'Павлов', 'Козлова', 'Степанов', 'Николаева', 'Орлов', 'Андреева', 'Макаров', 'Егорова',
                  'Захаров', 'Зайцева'];
    $firstNames = ['Пётр', 'Анна', 'Игорь', 'Мария', 'Дмитрий', 'Ольга', 'Сергей', 'Елена', 'Андрей', 'Наталья'];
    $cities = $city === false ? [] : $db->query('SELECT code, name FROM client_field_set WHERE field_id = '
                                                . (int)$city['id'] . ' ORDER BY pos')->fetchAll(PDO::FETCH_ASSOC);
    $countries = $countryId === null ? [] : $db->query('SELECT code, name FROM client_field_set WHERE field_id = '
                                                       . (int)$countryId . ' ORDER BY pos')->fetchAll(PDO::FETCH_ASSOC);
    $groups = $db->query('SELECT id FROM client_group ORDER BY pos, id')->fetchAll(PDO::FETCH_COLUMN);
    $fields = $db->query('SELECT id, skey, folder FROM client_field ORDER BY absindex')->fetchAll(PDO::FETCH_ASSOC);
    $client = $db->prepare('INSERT INTO client (id, group_id, login, pass, discount, order_sum, reg_date, last_date)
                            VALUES (?, ?, ?, ?, ?, ?, ?, ?)');
    $value = $db->prepare('INSERT INTO client_field_value (client_id, field_id, content) VALUES (?, ?, ?)');
    $start = strtotime('2024-03-04 09:30:00');
    for ($n = 0; $n < 50; $n++) {
        $id = 101 + $n;
        $last = $lastNames[$n % count($lastNames)];
        $first = $firstNames[($n * 3) % count($firstNames)];
        $where = count($cities) > 0 ? $cities[($n * 3) % count($cities)] : ['code' => '', 'name' => ''];
        $country = '';
        foreach ($countries as $c) {
            if (str_starts_with($where['code'], $c['code'])) {
                $country = $c['name'];
            }
        }
        $group = count($groups) > 0 ? $groups[$n % 5 === 0 ? min(2, count($groups) - 1) : ($n % 3 === 0 ? min(1, count($groups) - 1) : 0)] : null;
        $registered = $start + $n * 5 * 86400 + ($n % 9) * 3600;
        // A demo digest of little work: the demo's passwords are "client" and the client's id.
        $client->execute([$id, $group, 'client' . $id, password_hash('client' . $id, PASSWORD_BCRYPT, ['cost' => 4]),
                          $n % 5 === 0 ? 10 : ($n % 3 === 0 ? 5 : 0), round(($n * 7919) % 40000 + ($n % 4) * 0.25, 2),
                          date('Y-m-d H:i:s', $registered), date('Y-m-d H:i:s', $registered + (($n * 13) % 200) * 86400)]);
        $content = ['LAST_NAME' => $last, 'FIRST_NAME' => $first, 'PHONE' => sprintf('+7 9%02d %03d-%02d-%02d', 10 + $n, 100 + $n, $n, $n),
                    'EMAIL' => 'client' . $id . '@example.ru', 'COUNTRY' => $country, 'CITY' => $where['name'],
                    'ADDRESS' => 'ул. Садовая, ' . (1 + $n), 'NOTE' => $n % 6 === 0 ? 'Звонить после 18:00' : ''];
        foreach ($fields as $f) {
            $value->execute([$id, $f['id'], (int)$f['folder'] === 1 ? '' : ($content[$f['skey']] ?? '')]);
        }
    }
}

// The sets. The reference set brings what the window's lists, pickers, reports and service pages read; the
// download brings the sender's last choice alone (shop_user_id()).
$folder = 'Клиенты';
define_set($db, $folder, 'GET_CLIENT_RELATIVE', 'Клиенты: справочники', [
    ['user_shop', 'CUT_USER_SHOP', 'SELECT id, group_id, login, name FROM user_shop'],
    ['user_group', 'CUT_USER_GROUP', 'SELECT id, name, pos FROM user_group'],
    ['key_value', 'CUT_KEY_VALUE'],
    ['client_field', 'CUT_CLIENT_FIELD'],
    ['client_field_set', 'CUT_CLIENT_FIELD_SET'],
    ['client_group', 'CUT_CLIENT_GROUP', 'SELECT id, name, price_num, discount, pos FROM client_group'],
    ['report', 'CUT_REPORT', 'SELECT id, name, folder, report_file, tlevel, absindex FROM report'],
    ['report_right', 'CUT_REPORT_RIGHT'],
    ['report_access', 'V_REPORT_ACCESS'],
    // The service pages; the staff list above has the logins too.
    ...array_values(array_filter(service_page_tables(), fn(array $t) => $t[0] !== 'user_shop')),
    ['smart_filter', 'CUT_SMART_FILTER', 'SELECT id, place, name, sql_txt, pos FROM smart_filter'],
], $readers, english: 'Clients: lists');
define_set($db, $folder, 'PREPARE_EXTEND_CLIENT', 'Клиенты: отбор по условиям', [], $readers,
           english: 'Clients: choice by conditions');
define_set($db, $folder, 'GET_CLIENT', 'Клиенты: получение', [
    ['client', 'CLIENT', 'SELECT c.id, 0 AS was_update, c.group_id, c.login, c.pass, c.discount, c.order_sum, c.reg_date,
         c.last_date FROM client c WHERE c.id IN (SELECT client_id FROM client_prepared WHERE user_id = shop_user_id())'],
    ['client_field_value', 'CLIENT_FIELD_VALUE', 'SELECT p.pos AS id, v.id AS base_id, 0 AS was_update, 0 AS will_delete,
         v.client_id, v.field_id, v.content FROM client_value_prepared p JOIN client_field_value v ON v.id = p.value_id
         WHERE p.user_id = shop_user_id()'],
], $readers, english: 'Clients: fetch');
define_set($db, $folder, 'CLIENT_CREATE', 'Клиенты: новый клиент', [], $managers, english: 'Clients: new client');
define_set($db, $folder, 'CLIENT_DELETE', 'Клиенты: удаление', [], $managers, english: 'Clients: deletion');
define_set($db, $folder, 'UPDATE_CLIENT', 'Клиенты: сохранение', [
    ['client', 'CLIENT'],
    ['client_field_value', 'CLIENT_FIELD_VALUE'],
], $managers, english: 'Clients: save');
// A save changes clients (they are made and removed by their own commands) and adds, changes and deletes
// their values.
$db->exec("INSERT INTO oper_table_commands (command, server_table, commands) VALUES
    ('UPDATE_CLIENT', 'client', 'Update'),
    ('UPDATE_CLIENT', 'client_field_value', 'Update InsertAutoGen Delete')");
