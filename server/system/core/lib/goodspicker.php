<?php
// The goods picker's commands on sc_universal.php: PREPARE_PART_SELECT_STORE chooses the topics whose goods
// the set GET_PART_SELECT_STORE then sends (one field per topic, named by its id), and
// PREPARE_SEARCH_SELECT_STORE answers a search page by page ("start=" n, as the client's LoadServerTable
// asks) into the client's SEARCH_STORE.
require_once __DIR__ . '/tablesets.php';
require_once __DIR__ . '/searchlines.php';

// The columns of the client's goods cache, in its order.
const PICKER_STORE_COLUMNS = 'id, code_shop, code_prov, code_made, name, brand_id, provider_id, price, price_curr_id,
    status_key, state_key, kind_key, no_visible, in_xml, clann, relate_id, create_time, update_time, exist_time';
// The most goods a search answers.
const PICKER_SEARCH_LIMIT = 10000;

function picker_prepare_part(ShopRequest $r): never
{
    require_right($r, 'PREPARE_PART_SELECT_STORE');
    $topics = [];
    foreach (array_keys($r->params) as $name) {
        // PHP gives numeric names as integers; anything but a run of digits is no topic id.
        if (!preg_match('/^\d{1,18}$/', (string)$name)) {
            throw new ShopAnswer('PHP_ERROR', 'Only topic ids are taken as fields, not "' . $name . '"');
        }
        $topics[(int)$name] = true;
    }
    if (count($topics) === 0) {
        throw new ShopAnswer('PHP_ERROR', 'No topic was given');
    }
    $count = db_write(function (PDO $db) use ($r, $topics) {
        $db->prepare('DELETE FROM select_part WHERE user_id = ?')->execute([$r->user['id']]);
        $add = $db->prepare('INSERT INTO select_part (user_id, topic_id) VALUES (?, ?)');
        foreach (array_keys($topics) as $topic) {
            $add->execute([$r->user['id'], $topic]);
        }
        $q = $db->prepare('SELECT COUNT(DISTINCT store_id) FROM topic_store
                           WHERE topic_id IN (SELECT topic_id FROM select_part WHERE user_id = ?)');
        $q->execute([$r->user['id']]);
        return (int)$q->fetchColumn();
    });
    answer_return_value((string)$count);
}

// The condition of a search and its values: a list of goods ids, or a text that any of the codes or the
// name holds (letters of any case).
function picker_search_condition(PDO $db, string $text, bool $ids, array &$values): string
{
    if ($ids) {
        preg_match_all('/\d{1,18}/', $text, $m);
        $list = array_values(array_unique(array_map('intval', $m[0])));
        if (count($list) === 0) {
            return '0';
        }
        array_push($values, ...$list);
        return 's.id IN (' . implode(', ', array_fill(0, count($list), '?')) . ')';
    }
    $text = trim($text);
    if ($text === '') {
        throw new ShopAnswer('PHP_ERROR', 'A search needs a text');
    }
    $db->sqliteCreateFunction('picker_fold', fn($v) => $v === null ? null : mb_strtolower((string)$v, 'UTF-8'), 1,
                              PDO::SQLITE_DETERMINISTIC);
    $like = '%' . addcslashes(mb_strtolower($text, 'UTF-8'), '\\%_') . '%';
    $parts = [];
    foreach (['code_shop', 'code_prov', 'code_made', 'name'] as $column) {
        $parts[] = "picker_fold(s.$column) LIKE ? ESCAPE '\\'";
        $values[] = $like;
    }
    return '(' . implode(' OR ', $parts) . ')';
}

function picker_search(ShopRequest $r): never
{
    require_right($r, 'PREPARE_SEARCH_SELECT_STORE');
    $db = shop_db();
    $values = [];
    $condition = picker_search_condition($db, (string)$r->param('search', ''), $r->param('store_ids') === 'True', $values);
    $limit = max(1, min(PICKER_SEARCH_LIMIT, (int)$r->param('limit', (string)PICKER_SEARCH_LIMIT)));
    $start = max(1, (int)$r->option('start', '1'));
    $page = $r->maxGetInstr > 0 ? $r->maxGetInstr : 3000;
    // A placement of each goods, for the topic the picker marks.
    $found = "SELECT " . str_replace("\n", ' ', PICKER_STORE_COLUMNS) . ",
                  (SELECT ts.topic_id FROM topic_store ts WHERE ts.store_id = s.id ORDER BY ts.id LIMIT 1) AS topic_id
              FROM store s WHERE $condition ORDER BY s.id LIMIT $limit";
    $count = $db->prepare("SELECT COUNT(*) FROM ($found)");
    $count->execute($values);
    $total = (int)$count->fetchColumn();
    $rows = $db->prepare("SELECT * FROM ($found) LIMIT ? OFFSET ?");
    $rows->execute([...$values, $page, $start - 1]);

    $doc = new DOMDocument('1.0', 'UTF-8');
    $table = $doc->appendChild($doc->createElement('ANSWER'))->appendChild($doc->createElement('TABLE'));
    $table->setAttribute('Name', 'SEARCH_STORE');
    $table->setAttribute('RowsCount', (string)$total);
    if ($start === 1) {
        $table->setAttribute('Command', 'DeleteBefore');
    }
    $pos = $start;
    foreach ($rows->fetchAll(PDO::FETCH_ASSOC) as $row) {
        $row['pos'] = $pos++;
        $table->appendChild(row_element($doc, 'ROW', $row));
    }
    answer_zip_result(xml_text($doc));
}

// What the goods windows' searches may name: the goods (those of their columns the shop has) and their
// placements in topics; their stored queries are those of place 0.
function goods_search_host(): SearchHost
{
    static $host = null;
    if ($host !== null) {
        return $host;
    }
    $kinds = [
        'id' => 'int', 'provider_id' => 'int', 'brand_id' => 'int', 'disc_group_id' => 'int', 'clann' => 'int',
        'relate_id' => 'int', 'relate_type' => 'int', 'how' => 'int', 'rating' => 'int', 'award_cnt' => 'int',
        'no_visible' => 'int', 'in_xml' => 'int',
        'code_shop' => 'text', 'code_prov' => 'text', 'code_made' => 'text', 'name' => 'text', 'meas' => 'text',
        'status_key' => 'key', 'state_key' => 'key', 'kind_key' => 'key', 'templ_key' => 'key',
        'price' => 'money', 'pprice' => 'money', 'rprice' => 'money', 'price2' => 'money', 'price3' => 'money',
        'award_avg' => 'money', 'relate_proc' => 'money', 'proc_price2' => 'money', 'proc_price3' => 'money',
        'create_time' => 'date', 'update_time' => 'date', 'edit_time' => 'date', 'exist_time' => 'date',
    ];
    $columns = [];
    foreach (shop_db()->query('PRAGMA table_info(store)')->fetchAll(PDO::FETCH_ASSOC) as $c) {
        $name = strtolower($c['name']);
        if (isset($kinds[$name])) {
            $columns[$name] = $kinds[$name];
        }
    }
    return $host = new SearchHost('store', [
        'store' => ['belongs' => null, 'columns' => $columns],
        'topic_store' => ['belongs' => 't.store_id = r.id', 'columns' => ['topic_id' => 'int', 'pos' => 'int']],
    ], 0);
}

// The goods that search lines find, within a topic and its subtopics when sub_topic_id is above 0; ids in
// order. The lines come as the request's fields, in the order they came.
function goods_search_ids(ShopRequest $r): array
{
    $where = search_lines_where(goods_search_host(), $r->paramLines, ['sub_topic_id'], $r->user);
    $db = shop_db();
    search_register($db);
    $sql = 'SELECT r.id FROM store r WHERE ' . $where->sql;
    $params = $where->params;
    $topic = (int)$r->param('sub_topic_id', '0');
    if ($topic > 0) {
        $sql .= ' AND r.id IN (SELECT ts.store_id FROM topic_store ts WHERE ts.topic_id IN (
                     WITH RECURSIVE sub (id) AS (SELECT ? UNION SELECT topic.id FROM topic JOIN sub ON topic.tindex = sub.id)
                     SELECT id FROM sub))';
        $params[] = $topic;
    }
    $q = $db->prepare($sql . ' ORDER BY r.id');
    $q->execute($params);
    return array_map('intval', $q->fetchAll(PDO::FETCH_COLUMN));
}

function goods_picker_commands(): array
{
    return [
        'PREPARE_PART_SELECT_STORE' => 'picker_prepare_part',
        'PREPARE_SEARCH_SELECT_STORE' => 'picker_search',
    ];
}

// Commands for tests and benchmarks only (served while the test switch file exists).
function goods_picker_test_commands(): array
{
    return [
        // The ids of the goods the request's search lines find, joined by ",".
        'TEST_SEARCH_LINES' => function (ShopRequest $r) {
            answer_return_value(implode(',', goods_search_ids($r)));
        },
        // Puts "goods" generated goods under a new topic below the root ("Много товаров"), with "places"
        // placements spread over it and its "topics" subtopics; answers the new topic's id.
        'TEST_PICKER_GOODS' => function (ShopRequest $r) {
            $goods = max(0, (int)$r->param('goods', '0'));
            $places = max($goods, (int)$r->param('places', (string)$goods));
            $subtopics = max(0, (int)$r->param('topics', '0'));
            $root = db_write(function (PDO $db) use ($goods, $places, $subtopics) {
                $topic = (int)$db->query('SELECT COALESCE(MAX(id), 0) + 1 FROM topic')->fetchColumn();
                $last = (int)$db->query('SELECT COALESCE(MAX(absindex), 0) FROM topic')->fetchColumn();
                $add = $db->prepare("INSERT INTO topic (id, name, tindex, tlevel, absindex, no_visible, kind_key)
                                     VALUES (?, ?, ?, ?, ?, 0, 'kGoods')");
                $add->execute([$topic, 'Много товаров', 1, 1, $last + 1]);
                $topics = [$topic];
                for ($t = 1; $t <= $subtopics; $t++) {
                    $add->execute([$topic + $t, 'Подраздел ' . $t, $topic, 2, $last + 1 + $t]);
                    $topics[] = $topic + $t;
                }
                $firstGoods = (int)$db->query('SELECT COALESCE(MAX(id), 0) + 1 FROM store')->fetchColumn();
                $store = $db->prepare("INSERT INTO store (id, provider_id, brand_id, code_shop, code_prov, code_made,
                                           name, no_visible, status_key, kind_key, state_key, price, price_curr_id,
                                           in_xml, create_time, update_time)
                                       VALUES (?, 1, ?, ?, ?, ?, ?, ?, 'kPresent', 'kDefault', 'kDefault', ?, 1, 1,
                                               '2024-05-01 10:00:00', '2024-05-02 11:30:00')");
                for ($i = 0; $i < $goods; $i++) {
                    $id = $firstGoods + $i;
                    $store->execute([$id, 1 + $i % 3, sprintf('G-%06d', $i), sprintf('PG-%06d', $i), sprintf('MG-%d', $i),
                                     'Товар для выбора номер ' . $i, $i % 7 === 0 ? 1 : 0, 100 + ($i % 1000) / 4]);
                }
                $link = $db->prepare('INSERT INTO topic_store (id, topic_id, store_id, pos) VALUES (?, ?, ?, ?)');
                $linkId = (int)$db->query('SELECT COALESCE(MAX(id), 0) + 1 FROM topic_store')->fetchColumn();
                for ($p = 0; $p < $places; $p++) {
                    // Every goods once in its own topic, the rest of the placements in the next one.
                    $g = $p % max(1, $goods);
                    $t = $topics[($g + intdiv($p, max(1, $goods))) % count($topics)];
                    $link->execute([$linkId++, $t, $firstGoods + $g, $p + 1]);
                }
                return $topic;
            });
            answer_return_value((string)$root);
        },
    ];
}
