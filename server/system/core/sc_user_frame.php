<?php
// The user frame's commands. PREPARE_IMPORT_GOODS (one field per topic id, named by the id, with an empty
// value) chooses the goods placed in those topics; PREPARE_EXTEND_IMPORT_GOODS the goods that search lines
// find (lib/searchlines.php, optional sub_topic_id), answering their number. Both run under the sender's
// IMPORT_GOODS lock, and GET_IMPORT_GOODS then serves the chosen goods. MERGE_INFO_VALUE,
// LOAD_MERGE_STORE_LIST and MERGE_STORE publish the sender's frame under his MERGE_TABLES lock. TEST_UPDATE_GOODS names the published goods of the sender's frame that were
// changed in the shop after they came into the frame (the shop's edit_time later than the frame's):
// <ANSWER><TABLE><ROW id="shop id"/>...</TABLE></ANSWER>. COPY_USER_FRAME (from_user, to_user) replaces one
// user's frame by a copy of another's.
// ADD_FAST_INFO ("parent_id", 0 for the top; "name";
// "type_key", a key of INFO_TYPE_KEY, kDefault when empty), RENAME_FAST_INFO ("info_id", "name") and
// DELETE_FAST_INFO ("info_id": the field with its subtree, their values, the goods' info rows and the files of
// both) change the shop's info field tree at once, each under the sender's lock of its name; the tree is
// renumbered after each.
require __DIR__ . '/lib/shop.php';
require_once __DIR__ . '/lib/tablesets.php';
require_once __DIR__ . '/lib/goodspicker.php';

// The sender's choice replaced by the goods ids given; inside the caller's write.
function user_frame_choose(PDO $db, int $user, array $ids): void
{
    user_choice_replace($db, 'user_frame_import', 'store_id', $user, $ids);
}

function user_frame_prepare_import(ShopRequest $r): never
{
    require_right($r, 'PREPARE_IMPORT_GOODS');
    lock_require($r, 'IMPORT_GOODS');
    $topics = topic_id_fields($r);
    if (count($topics) === 0) {
        throw new ShopAnswer('PHP_ERROR', 'No topic was given');
    }
    $count = db_write(function (PDO $db) use ($r, $topics) {
        $ids = goods_of_topics($db, $topics);
        user_frame_choose($db, (int)$r->user['id'], $ids);
        return count($ids);
    });
    answer_return_value((string)$count);
}

function user_frame_prepare_extend_import(ShopRequest $r): never
{
    require_right($r, 'PREPARE_EXTEND_IMPORT_GOODS');
    lock_require($r, 'IMPORT_GOODS');
    $ids = goods_search_ids($r);
    db_write(fn(PDO $db) => user_frame_choose($db, (int)$r->user['id'], $ids));
    answer_return_value((string)count($ids));
}

function user_frame_test_update_goods(ShopRequest $r): never
{
    require_right($r, 'TEST_UPDATE_GOODS');
    $q = shop_db()->prepare(
        "SELECT DISTINCT s.id FROM u_store u JOIN store s ON s.id = u.base_id
         WHERE u.user_id = ? AND COALESCE(s.edit_time, '') > COALESCE(u.edit_time, '') ORDER BY s.id");
    $q->execute([(int)$r->user['id']]);
    $ids = $q->fetchAll(PDO::FETCH_COLUMN);
    // What a re-import after the test downloads.
    db_write(fn(PDO $db) => user_frame_choose($db, (int)$r->user['id'], $ids));
    $doc = new DOMDocument('1.0', 'UTF-8');
    $table = $doc->appendChild($doc->createElement('ANSWER'))->appendChild($doc->createElement('TABLE'));
    foreach ($ids as $id) {
        $table->appendChild($doc->createElement('ROW'))->setAttribute('id', (string)$id);
    }
    answer_zip_result(xml_text($doc));
}

// MERGE_INFO_VALUE: the info values the sender's frame made become shop values; answers their frame ids with
// the new shop ids. The frame on the server takes the ids too.
function user_frame_merge_info_value(ShopRequest $r): never
{
    require_right($r, 'MERGE_TABLES');
    lock_require($r, 'MERGE_TABLES');
    $user = (int)$r->user['id'];
    $doc = new DOMDocument('1.0', 'UTF-8');
    $table = $doc->appendChild($doc->createElement('ANSWER'))->appendChild($doc->createElement('TABLE'));
    db_write(function (PDO $db) use ($r, $user, $doc, $table) {
        lock_not_busy($r, 'MERGE_TABLES');
        // A value of a field deleted from the shop since stays in the frame unpublished.
        $q = $db->prepare('SELECT * FROM u_info_value WHERE user_id = ? AND (base_id IS NULL OR base_id NOT IN
                           (SELECT id FROM info_value)) AND info_id IN (SELECT id FROM info) ORDER BY id');
        $q->execute([$user]);
        $add = $db->prepare('INSERT INTO info_value (id, info_id, name, descr, kind_key, params, seo_code, pos)
                             VALUES (?, ?, ?, ?, ?, ?, ?, ?)');
        $mine = $db->prepare('UPDATE u_info_value SET base_id = ? WHERE user_id = ? AND id = ?');
        foreach ($q->fetchAll() as $v) {
            $id = generator_next('info_value');
            $add->execute([$id, $v['info_id'], $v['name'], $v['descr'], $v['kind_key'], $v['params'], $v['seo_code'],
                           $v['pos']]);
            $mine->execute([$id, $user, $v['id']]);
            $row = $table->appendChild($doc->createElement('ROW'));
            $row->setAttribute('id', (string)$v['id']);
            $row->setAttribute('base_id', (string)$id);
        }
    });
    answer_zip_result(xml_text($doc));
}

// LOAD_MERGE_STORE_LIST: the sender's changed goods (frame id, shop id), paged ("start=" n from 1).
function user_frame_load_merge_store_list(ShopRequest $r): never
{
    require_right($r, 'MERGE_TABLES');
    lock_require($r, 'MERGE_TABLES');
    $user = (int)$r->user['id'];
    $db = shop_db();
    $start = max(1, (int)$r->option('start', '1'));
    $limit = $r->maxGetInstr > 0 ? $r->maxGetInstr : 3000;
    $count = $db->prepare('SELECT COUNT(*) FROM u_store WHERE user_id = ? AND was_update = 1');
    $count->execute([$user]);
    $q = $db->prepare('SELECT id, base_id, id AS pos FROM u_store WHERE user_id = ? AND was_update = 1 ORDER BY id
                       LIMIT ? OFFSET ?');
    $q->execute([$user, $limit, $start - 1]);
    $doc = new DOMDocument('1.0', 'UTF-8');
    $table = $doc->appendChild($doc->createElement('ANSWER'))->appendChild($doc->createElement('TABLE'));
    $table->setAttribute('Name', 'MERGE_STORE');
    $table->setAttribute('RowsCount', (string)$count->fetchColumn());
    if ($start === 1) {
        $table->setAttribute('Command', 'DeleteBefore');
    }
    foreach ($q->fetchAll() as $row) {
        $table->appendChild(row_element($doc, 'ROW', $row));
    }
    answer_zip_result(xml_text($doc));
}

// MERGE_STORE: one field per goods, named by its frame id, valued by its shop id (empty for a new goods). Each
// goods of the sender's frame becomes the shop's: its columns, topic links, info rows (the frame's values by
// their shop ids), sets and files replace the shop's. A new goods, or one whose shop goods is gone, gets a new
// shop id. Answers frame id, shop id and the new edit time of every goods merged.
function user_frame_merge_store(ShopRequest $r): never
{
    require_right($r, 'MERGE_TABLES');
    lock_require($r, 'MERGE_TABLES');
    $user = (int)$r->user['id'];
    $pairs = [];
    foreach ($r->paramLines as [$name, $value]) {
        if (!preg_match('/^\d{1,18}$/', (string)$name) || ((string)$value !== '' && !preg_match('/^\d{1,18}$/', (string)$value))) {
            throw new ShopAnswer('PHP_ERROR', 'Only pairs of goods ids are taken');
        }
        $pairs[] = [(int)$name, (string)$value === '' ? null : (int)$value];
    }
    $doc = new DOMDocument('1.0', 'UTF-8');
    $table = $doc->appendChild($doc->createElement('ANSWER'))->appendChild($doc->createElement('TABLE'));
    $columns = ['provider_id', 'brand_id', 'code_shop', 'code_prov', 'code_made', 'meas', 'name', 'intro', 'descr',
                'review', 'no_visible', 'status_key', 'kind_key', 'state_key', 'clann', 'relate_id', 'seo_psu',
                'seo_title', 'seo_descr', 'seo_keywords', 'seo_link', 'seo_alt', 'templ_key', 'create_time',
                'update_time', 'option_code'];
    db_write(function (PDO $db) use ($r, $user, $pairs, $doc, $table, $columns) {
        lock_not_busy($r, 'MERGE_TABLES');
        $frame = $db->prepare('SELECT * FROM u_store WHERE user_id = ? AND id = ?');
        $exists = $db->prepare('SELECT COUNT(*) FROM store WHERE id = ?');
        $files = $db->prepare('SELECT * FROM u_files_store WHERE user_id = ? AND elem_id = ? ORDER BY id');
        $addFile = $db->prepare('INSERT INTO files_store (elem_id, kind_key, file_name, file_size, upload_time, upload_ok,
                                     real_name, parent_id, format_xml, pos) VALUES (?, ?, ?, ?, ?, ?, ?, NULL, ?, ?)');
        $fileParent = $db->prepare('UPDATE files_store SET parent_id = ? WHERE id = ?');
        $now = date('Y-m-d H:i:s');
        foreach ($pairs as [$id, $base]) {
            $frame->execute([$user, $id]);
            $goods = $frame->fetch();
            $frame->closeCursor();
            if ($goods === false) {
                continue;
            }
            // The frame's own shop id counts over the one sent: a goods merged before is never made twice.
            $base = $goods['base_id'] !== null ? (int)$goods['base_id'] : $base;
            if ($base !== null) {
                $exists->execute([$base]);
                if ((int)$exists->fetchColumn() === 0) {
                    $base = null;
                }
            }
            if ($base === null) {
                $base = generator_next('store');
                $db->prepare('INSERT INTO store (id) VALUES (?)')->execute([$base]);
            }
            $sets = implode(', ', array_map(fn($c) => "$c = ?", $columns));
            $db->prepare("UPDATE store SET $sets, edit_time = ? WHERE id = ?")
                ->execute([...array_map(fn($c) => $goods[$c], $columns), $now, $base]);
            foreach (['topic_store' => 'store_id', 'store_info' => 'store_id', 'store_set' => 'store_id',
                      'files_store' => 'elem_id'] as $t => $c) {
                $db->prepare("DELETE FROM $t WHERE $c = ?")->execute([$base]);
            }
            $db->prepare('INSERT INTO topic_store (id, topic_id, store_id, pos)
                          SELECT NULL, topic_id, ?, pos FROM u_topic_store WHERE user_id = ? AND store_id = ?')
                ->execute([$base, $user, $id]);
            $db->prepare('INSERT INTO store_info (id, store_id, info_id, value_id, value_dec)
                          SELECT NULL, ?, si.info_id, iv.base_id, si.value_dec FROM u_store_info si
                          LEFT JOIN u_info_value iv ON iv.user_id = si.user_id AND iv.id = si.value_id
                          WHERE si.user_id = ? AND si.store_id = ? AND si.info_id IN (SELECT id FROM info)')
                ->execute([$base, $user, $id]);
            $db->prepare('INSERT INTO store_set (id, store_id, kind_key, elem_id, params, comment, pos)
                          SELECT NULL, ?, kind_key, elem_id, params, comment, pos FROM u_store_set
                          WHERE user_id = ? AND store_id = ?')
                ->execute([$base, $user, $id]);
            // A file whose parent is another file of the goods names that file's new shop id.
            $files->execute([$user, $id]);
            $shopFiles = [];
            $frameFiles = $files->fetchAll();
            foreach ($frameFiles as $f) {
                $addFile->execute([$base, $f['kind_key'], $f['file_name'], $f['file_size'], $f['upload_time'],
                                   $f['upload_ok'], $f['real_name'], $f['format_xml'], $f['pos']]);
                $shopFiles[(int)$f['id']] = (int)$db->lastInsertId();
            }
            foreach ($frameFiles as $f) {
                if ($f['parent_id'] !== null && isset($shopFiles[(int)$f['parent_id']])) {
                    $fileParent->execute([$shopFiles[(int)$f['parent_id']], $shopFiles[(int)$f['id']]]);
                }
            }
            $db->prepare('UPDATE u_store SET base_id = ?, edit_time = ?, was_update = 0, was_edit = 0
                          WHERE user_id = ? AND id = ?')->execute([$base, $now, $user, $id]);
            $row = $table->appendChild($doc->createElement('ROW'));
            $row->setAttribute('id', (string)$id);
            $row->setAttribute('base_id', (string)$base);
            $row->setAttribute('edit_time', $now);
        }
    });
    answer_zip_result(xml_text($doc));
}

// An info field of a parameter, read inside the command's transaction.
function user_frame_info_field(PDO $db, ShopRequest $r, string $name): array
{
    $id = (string)$r->param($name, '');
    if (!preg_match('/^\d{1,18}$/', $id)) {
        throw new ShopAnswer('PHP_ERROR', "The parameter $name is not an info field id");
    }
    $q = $db->prepare('SELECT * FROM info WHERE id = ?');
    $q->execute([(int)$id]);
    $field = $q->fetch();
    $q->closeCursor();
    if ($field === false) {
        throw new ShopAnswer('PHP_ERROR', 'There is no info field ' . $id);
    }
    return $field;
}

function user_frame_info_name(ShopRequest $r): string
{
    $name = trim((string)$r->param('name', ''));
    if ($name === '') {
        throw new ShopAnswer('PHP_ERROR', 'An info field needs a name');
    }
    return $name;
}

function user_frame_add_fast_info(ShopRequest $r): never
{
    quick_tree_change($r, 'ADD_FAST_INFO', 'info', function (PDO $db) use ($r) {
        $name = user_frame_info_name($r);
        $parentId = (string)$r->param('parent_id', '');
        $parent = $parentId === '0' ? ['id' => 0, 'tlevel' => -1] : user_frame_info_field($db, $r, 'parent_id');
        $type = (string)$r->param('type_key', '');
        if ($type === '') {
            $type = 'kDefault';
        } else {
            $q = $db->prepare("SELECT COUNT(*) FROM key_value WHERE key_set_code = 'INFO_TYPE_KEY' AND key_name = ?");
            $q->execute([$type]);
            if ((int)$q->fetchColumn() === 0) {
                throw new ShopAnswer('PHP_ERROR', 'There is no info field type ' . $type);
            }
        }
        // Last among the parent's children; the renumbering puts it in its place.
        $last = (int)$db->query('SELECT COALESCE(MAX(absindex), 0) FROM info')->fetchColumn();
        $db->prepare("INSERT INTO info (id, name, tindex, tlevel, absindex, folder, kind_key, type_key, in_topic,
                      in_goods) VALUES (?, ?, ?, ?, ?, 0, 'kDefault', ?, 0, 0)")
            ->execute([generator_next('info'), $name, $parent['id'], (int)$parent['tlevel'] + 1, $last + 1, $type]);
    });
}

function user_frame_rename_fast_info(ShopRequest $r): never
{
    quick_tree_change($r, 'RENAME_FAST_INFO', 'info', function (PDO $db) use ($r) {
        $name = user_frame_info_name($r);
        $field = user_frame_info_field($db, $r, 'info_id');
        $db->prepare('UPDATE info SET name = ? WHERE id = ?')->execute([$name, $field['id']]);
    });
}

function user_frame_delete_fast_info(ShopRequest $r): never
{
    quick_tree_change($r, 'DELETE_FAST_INFO', 'info', function (PDO $db) use ($r) {
        $ids = [(int)user_frame_info_field($db, $r, 'info_id')['id']];
        $children = $db->prepare('SELECT id FROM info WHERE tindex = ?');
        for ($i = 0; $i < count($ids); $i++) {
            $children->execute([$ids[$i]]);
            array_push($ids, ...array_map('intval', $children->fetchAll(PDO::FETCH_COLUMN)));
        }
        $fields = json_encode($ids);
        $values = '(SELECT id FROM info_value WHERE info_id IN (SELECT value FROM json_each(?)))';
        $db->prepare("DELETE FROM files_info_value WHERE elem_id IN $values")->execute([$fields]);
        foreach (['store_info' => 'info_id', 'info_value' => 'info_id', 'files_info' => 'elem_id', 'info' => 'id'] as $t => $c) {
            $db->prepare("DELETE FROM $t WHERE $c IN (SELECT value FROM json_each(?))")->execute([$fields]);
        }
    });
}

// COPY_USER_FRAME: the frame of from_user (its goods, links, info rows, sets, info values and files) replaces
// the frame of to_user, every row under a new id of the target's generators, in one transaction. The sender
// is one of the two; a frame onto itself, an unknown user or a target that its owner holds checked out is
// refused (the last with RETURN_VALUE:USER_TABLE_BUSY, which the client shows). Answers the goods copied.
function user_frame_copy(ShopRequest $r): never
{
    require_right($r, 'COPY_USER_FRAME');
    $id = function (string $name) use ($r): int {
        $value = (string)$r->param($name, '');
        if (!preg_match('/^\d{1,18}$/', $value)) {
            throw new ShopAnswer('PHP_ERROR', "No user id in $name");
        }
        return (int)$value;
    };
    $from = $id('from_user');
    $to = $id('to_user');
    $me = (int)$r->user['id'];
    if ($from === $to) {
        throw new ShopAnswer('PHP_ERROR', 'A frame is not copied onto itself');
    }
    if ($me !== $from && $me !== $to) {
        throw new ShopAnswer('ACCESS_DENIED');
    }
    $db = shop_db();
    $known = $db->prepare('SELECT COUNT(*) FROM user_shop WHERE id = ?');
    foreach ([$from, $to] as $user) {
        $known->execute([$user]);
        if ((int)$known->fetchColumn() === 0) {
            throw new ShopAnswer('PHP_ERROR', "There is no user $user");
        }
    }
    $copied = db_write(function (PDO $db) use ($from, $to) {
        // Inside the write, so nobody takes the lock between the look and the copy.
        if (lock_current('PUT_USER_FRAME#' . $to) !== null) {
            return null;
        }
        $tables = ['u_store', 'u_topic_store', 'u_store_info', 'u_store_set', 'u_info_value', 'u_files_store',
                   'u_files_info_value'];
        foreach ($tables as $t) {
            $db->prepare("DELETE FROM $t WHERE user_id = ?")->execute([$to]);
        }
        // Old id => new id of the target, per table, made before the rows go in, so a reference to another row
        // of the same table (a file's parent_id) follows too; a reference to a row that is not copied stays.
        $maps = [];
        $copy = function (string $table, array $refs) use ($db, $from, $to, &$maps): int {
            $rows = $db->prepare("SELECT * FROM $table WHERE user_id = ? ORDER BY id");
            $rows->execute([$from]);
            $rows = $rows->fetchAll();
            $next = generator_value($table, $to);
            $map = [];
            foreach ($rows as $row) {
                $map[(int)$row['id']] = ++$next;
            }
            $maps[$table] = $map;
            $insert = null;
            foreach ($rows as $row) {
                $row['id'] = $map[(int)$row['id']];
                $row['user_id'] = $to;
                foreach ($refs as $column => $target) {
                    if ($row[$column] !== null && isset($maps[$target][(int)$row[$column]])) {
                        $row[$column] = $maps[$target][(int)$row[$column]];
                    }
                }
                if ($insert === null) {
                    $columns = array_keys($row);
                    $insert = $db->prepare("INSERT INTO $table (" . implode(', ', $columns) . ') VALUES ('
                                           . implode(', ', array_fill(0, count($columns), '?')) . ')');
                }
                $insert->execute(array_values($row));
            }
            generator_set($table, $next, $to);
            return count($map);
        };
        $goods = $copy('u_store', []);
        $copy('u_info_value', []);
        $copy('u_topic_store', ['store_id' => 'u_store']);
        $copy('u_store_info', ['store_id' => 'u_store', 'value_id' => 'u_info_value']);
        $copy('u_store_set', ['store_id' => 'u_store']);
        $copy('u_files_store', ['elem_id' => 'u_store', 'parent_id' => 'u_files_store']);
        $copy('u_files_info_value', ['elem_id' => 'u_info_value', 'parent_id' => 'u_files_info_value']);
        return $goods;
    });
    answer_return_value($copied === null ? 'USER_TABLE_BUSY' : (string)$copied);
}

shop_run([
    'COPY_USER_FRAME' => 'user_frame_copy',
    'ADD_FAST_INFO' => 'user_frame_add_fast_info',
    'RENAME_FAST_INFO' => 'user_frame_rename_fast_info',
    'DELETE_FAST_INFO' => 'user_frame_delete_fast_info',
    'MERGE_INFO_VALUE' => 'user_frame_merge_info_value',
    'LOAD_MERGE_STORE_LIST' => 'user_frame_load_merge_store_list',
    'MERGE_STORE' => 'user_frame_merge_store',
    'PREPARE_IMPORT_GOODS' => 'user_frame_prepare_import',
    'PREPARE_EXTEND_IMPORT_GOODS' => 'user_frame_prepare_extend_import',
    'TEST_UPDATE_GOODS' => 'user_frame_test_update_goods',
]);
