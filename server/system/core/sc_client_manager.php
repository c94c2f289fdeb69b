<?php
// The client manager's commands. A prepare chooses clients by search lines and keeps the choice, with
// their value rows numbered from 1, for the sender; the read-only set GET_CLIENT that follows in the same
// transfer downloads that user's choice alone. New clients and deletions take effect at once; changes of
// clients and their values come by the row upload UPDATE_CLIENT (sc_table.php, lib/clients.php).
require __DIR__ . '/lib/shop.php';
require_once __DIR__ . '/lib/tablesets.php';
require_once __DIR__ . '/lib/searchlines.php';
require_once __DIR__ . '/lib/clients.php';

// What the client searches may name: clients, and their profile values (a line's key is the field's id);
// stored queries and SQL conditions are those of place 2.
function client_search_host(): SearchHost
{
    return new SearchHost('client', [
        'client' => ['belongs' => null, 'columns' => [
            'id' => 'int', 'login' => 'text', 'group_id' => 'int', 'discount' => 'money', 'order_sum' => 'money',
            'reg_date' => 'date', 'last_date' => 'date']],
        'client_field_value' => ['belongs' => 't.client_id = r.id', 'key' => 'field_id', 'columns' => ['content' => 'text']],
    ], 2);
}

// Commands for benchmarks only (served while the test switch file exists).
function client_test_commands(): array
{
    return [
        // "clients" generated clients from id 100001 on, each with a value of every profile field; answers the
        // first id.
        'TEST_CLIENTS' => function (ShopRequest $r) {
            $count = max(0, (int)$r->param('clients', '0'));
            $first = db_write(function (PDO $db) use ($count) {
                $first = max(100001, 1 + (int)$db->query('SELECT COALESCE(MAX(id), 0) FROM client')->fetchColumn());
                $fields = $db->query('SELECT id FROM client_field ORDER BY absindex')->fetchAll(PDO::FETCH_COLUMN);
                $client = $db->prepare("INSERT INTO client (id, group_id, login, pass, discount, order_sum, reg_date, last_date)
                                        VALUES (?, ?, ?, '', ?, ?, '2024-05-01 10:00:00', '2024-05-02 11:30:00')");
                $value = $db->prepare('INSERT INTO client_field_value (client_id, field_id, content) VALUES (?, ?, ?)');
                for ($i = 0; $i < $count; $i++) {
                    $id = $first + $i;
                    $client->execute([$id, 1 + $i % 3, 'bench' . $id, $i % 5 === 0 ? 5 : 0, ($i % 1000) * 7.25]);
                    foreach ($fields as $field) {
                        $value->execute([$id, $field, 'Значение ' . $field . ' клиента ' . $id]);
                    }
                }
                return $first;
            });
            answer_return_value((string)$first);
        },
    ];
}

shop_run([
    // Clients by search lines; the answer is their number, so the client can ask before it fetches many.
    'PREPARE_EXTEND_CLIENT' => function (ShopRequest $r) {
        require_right($r, 'PREPARE_EXTEND_CLIENT');
        $where = search_lines_where(client_search_host(), $r->paramLines, [], $r->user);
        $count = db_write(function (PDO $db) use ($r, $where) {
            search_register($db);
            $user = (int)$r->user['id'];
            $db->prepare('DELETE FROM client_prepared WHERE user_id = ?')->execute([$user]);
            $db->prepare('DELETE FROM client_value_prepared WHERE user_id = ?')->execute([$user]);
            $q = $db->prepare('INSERT INTO client_prepared (user_id, client_id) SELECT ?, r.id FROM client r WHERE '
                              . $where->sql);
            $q->execute([$user, ...$where->params]);
            $count = $q->rowCount();
            $db->prepare('INSERT INTO client_value_prepared (user_id, pos, value_id)
                          SELECT ?, ROW_NUMBER() OVER (ORDER BY v.id), v.id FROM client_field_value v
                          WHERE v.client_id IN (SELECT client_id FROM client_prepared WHERE user_id = ?)')
                ->execute([$user, $user]);
            return $count;
        });
        answer_return_value((string)$count);
    },
    // A new client, registered now; the answer is its id (never one handed out before).
    'CLIENT_CREATE' => function (ShopRequest $r) {
        require_right($r, 'CLIENT_CREATE');
        $id = db_write(function (PDO $db) {
            $id = generator_next('client');
            $now = date('Y-m-d H:i:s');
            $db->prepare('INSERT INTO client (id, discount, order_sum, reg_date, last_date) VALUES (?, 0, 0, ?, ?)')
                ->execute([$id, $now, $now]);
            return $id;
        });
        answer_return_value((string)$id);
    },
    // The clients of the fields "0", "1", ... with their profile values.
    'CLIENT_DELETE' => function (ShopRequest $r) {
        require_right($r, 'CLIENT_DELETE');
        $ids = [];
        for ($n = 0; ($value = $r->param((string)$n)) !== null; $n++) {
            if (!preg_match('/^\d{1,18}$/', $value)) {
                throw new ShopAnswer('PHP_ERROR', 'Deletion refused: "' . $value . '" is no client id');
            }
            $ids[] = (int)$value;
        }
        if (count($ids) === 0) {
            throw new ShopAnswer('PHP_ERROR', 'Deletion refused: no client named');
        }
        db_write(function (PDO $db) use ($ids) {
            $values = $db->prepare('DELETE FROM client_field_value WHERE client_id = ?');
            $client = $db->prepare('DELETE FROM client WHERE id = ?');
            $chosen = $db->prepare('DELETE FROM client_prepared WHERE client_id = ?');
            foreach ($ids as $id) {
                $values->execute([$id]);
                $client->execute([$id]);
                $chosen->execute([$id]);
            }
        });
        answer_query_execute();
    },
] + (test_mode() ? client_test_commands() : []));
