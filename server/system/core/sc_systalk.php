<?php
// The system talk window's polls: the staff with their groups, last activity and locks; the chat between
// them; and the notices of the shop's events. Every staff user may use them.
require __DIR__ . '/lib/shop.php';
require_once __DIR__ . '/lib/tablesets.php';
require_once __DIR__ . '/lib/systalk.php';

// Events older than this are not reported, however long the user was away.
const SYSTALK_EVENT_HORIZON = 600;
const SYSTALK_MAX_MESSAGE = 4000;

// The staff users (a group without users as a row with id 0), one row per locked table, the notice kinds,
// the server's time and version and the user's id.
function systalk_common_data(ShopRequest $r): never
{
    $db = shop_db();
    // The user's events are counted from the first poll on.
    $db->prepare('INSERT OR IGNORE INTO event_reads (user_id, last_event_id) SELECT ?, COALESCE(MAX(id), 0) FROM events')
        ->execute([$r->user['id']]);
    $users = $db->query("SELECT u.id AS id, COALESCE(u.group_id, 0) AS group_id, COALESCE(g.name, 'Без группы') AS group_name,
                                COALESCE(g.pos, 0) AS group_pos, u.login AS login, u.name AS name,
                                a.last_request AS last_time
                         FROM user_shop u LEFT JOIN user_group g ON g.id = u.group_id
                         LEFT JOIN user_activity a ON a.user_id = u.id
                         UNION ALL
                         SELECT 0, g.id, g.name, g.pos, NULL, NULL, NULL FROM user_group g
                         WHERE NOT EXISTS (SELECT 1 FROM user_shop u WHERE u.group_id = g.id)
                         ORDER BY group_pos, group_id, id")->fetchAll();
    $locks = array_map(fn($l) => ['user_id' => $l['user_id'], 'oper_name' => $l['oper_name'],
                                  'oper_comm' => $l['oper_comm'], 'from_time' => $l['from_time']],
                       systalk_lock_rows());
    $kinds = $db->query('SELECT id, key_name, value_txt, pos FROM notice_kinds ORDER BY pos')->fetchAll();

    $doc = new DOMDocument('1.0', 'UTF-8');
    $root = $doc->appendChild($doc->createElement('ANSWER'));
    $root->setAttribute('AnswerTime', date('Y-m-d H:i:s'));
    $root->setAttribute('Version', systalk_setting('server_version'));
    $root->setAttribute('UserID', (string)$r->user['id']);
    systalk_table($doc, $root, 'sys_user', $users);
    systalk_table($doc, $root, 'SYS_TABLE', $locks);
    systalk_table($doc, $root, 'sys_key_notice', $kinds);
    systalk_zip_result($doc);
}

// The messages to the user or to everybody sent by others after from_time, and the time to go on from. An
// empty from_time starts the chat: no old messages, only the time.
function systalk_get_chat(ShopRequest $r): never
{
    $from = (string)$r->option('from_time', '');
    $me = (int)$r->user['id'];
    [$now, $messages] = db_write(function (PDO $db) use ($from, $me) {
        $now = systalk_chat_tick();
        $messages = [];
        if ($from !== '') {
            $q = $db->prepare('SELECT m.message_txt AS message_txt, u.login AS from_user_login
                               FROM chat_messages m JOIN user_shop u ON u.id = m.from_user_id
                               WHERE m.sent_at > ? AND m.sent_at < ? AND m.from_user_id <> ?
                                 AND (m.to_user_id IS NULL OR m.to_user_id = ?)
                               ORDER BY m.sent_at');
            $q->execute([$from, $now, $me, $me]);
            $messages = $q->fetchAll();
        }
        return [$now, $messages];
    });
    $doc = new DOMDocument('1.0', 'UTF-8');
    $root = $doc->appendChild($doc->createElement('ANSWER'));
    $root->setAttribute('AnswerTime', $now);
    systalk_table($doc, $root, 'CHAT', $messages, null);
    systalk_zip_result($doc);
}

// SECURITY_LIMIT when the sender has posted as many messages as the server takes from one sender within its
// span (server settings chat_rate_messages and chat_rate_seconds): a flood never reaches the others.
function systalk_chat_rate_pass(PDO $db, int $sender): void
{
    $most = (int)systalk_setting('chat_rate_messages', '20');
    $span = max(1, (int)systalk_setting('chat_rate_seconds', '60'));
    if ($most <= 0) {
        return;
    }
    $q = $db->prepare('SELECT COUNT(*) FROM chat_messages WHERE from_user_id = ? AND sent_at > ?');
    $q->execute([$sender, date('Y-m-d H:i:s', time() - $span) . '.999999']);
    if ((int)$q->fetchColumn() >= $most) {
        throw new ShopAnswer('SECURITY_LIMIT');
    }
}

// A message to one user (to_user = the id) or to everybody (to_user = "NULL"). Control characters other
// than tabs and line breaks are dropped; an empty message, one too long or one to nobody is refused.
function systalk_post_chat(ShopRequest $r): never
{
    $text = (string)$r->option('mess_text', '');
    if (!mb_check_encoding($text, 'UTF-8')) {
        throw new ShopAnswer('PHP_ERROR', 'The message is not UTF-8');
    }
    $text = preg_replace('/[\x00-\x08\x0B\x0C\x0E-\x1F\x7F]/', '', $text);
    if (trim($text) === '') {
        throw new ShopAnswer('PHP_ERROR', 'An empty message');
    }
    if (mb_strlen($text, 'UTF-8') > SYSTALK_MAX_MESSAGE) {
        throw new ShopAnswer('PHP_ERROR', 'The message is longer than ' . SYSTALK_MAX_MESSAGE . ' characters');
    }
    $to = (string)$r->option('to_user', 'NULL');
    $toId = null;
    if ($to !== 'NULL') {
        $q = shop_db()->prepare('SELECT id FROM user_shop WHERE id = ?');
        $q->execute([preg_match('/^\d+$/', $to) ? (int)$to : -1]);
        $toId = $q->fetchColumn();
        if ($toId === false) {
            throw new ShopAnswer('PHP_ERROR', 'No such user: ' . $to);
        }
    }
    db_write(function (PDO $db) use ($r, $toId, $text) {
        systalk_chat_rate_pass($db, (int)$r->user['id']);
        $db->prepare('INSERT INTO chat_messages (from_user_id, to_user_id, message_txt, sent_at) VALUES (?, ?, ?, ?)')
            ->execute([$r->user['id'], $toId, $text, systalk_chat_tick()]);
    });
    answer_query_execute();
}

// The keys of the events of the kinds asked for ("wait_events", ";" between them) that others caused since
// the user's last call, oldest first, at most 1000.
function systalk_get_events(ShopRequest $r): never
{
    $wanted = array_values(array_filter(explode(';', (string)$r->option('wait_events', '')), 'strlen'));
    $me = (int)$r->user['id'];
    $keys = db_write(function (PDO $db) use ($wanted, $me) {
        $q = $db->prepare('SELECT last_event_id FROM event_reads WHERE user_id = ?');
        $q->execute([$me]);
        $last = $q->fetchColumn();
        $max = (int)$db->query('SELECT COALESCE(MAX(id), 0) FROM events')->fetchColumn();
        $keys = [];
        if ($last !== false && count($wanted) > 0) {
            $marks = implode(', ', array_fill(0, count($wanted), '?'));
            $q = $db->prepare("SELECT key_name FROM events WHERE id > ? AND id <= ? AND user_id <> ? AND happened_at >= ?
                               AND key_name IN ($marks) ORDER BY id LIMIT 1000");
            $q->execute([(int)$last, $max, $me, time() - SYSTALK_EVENT_HORIZON, ...$wanted]);
            $keys = $q->fetchAll(PDO::FETCH_COLUMN);
        }
        $db->prepare('INSERT OR REPLACE INTO event_reads (user_id, last_event_id) VALUES (?, ?)')->execute([$me, $max]);
        return $keys;
    });
    answer_return_value(implode(';', $keys));
}

shop_run([
    'GET_COMMON_DATA' => 'systalk_common_data',
    'GET_USER_CHAT' => 'systalk_get_chat',
    'POST_USER_CHAT' => 'systalk_post_chat',
    'GET_EVENT_NOTIFICATION' => 'systalk_get_events',
]);
