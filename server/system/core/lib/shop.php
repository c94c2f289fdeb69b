<?php
// What every script does with a request: check its size, read its text fields, check the login and
// password digest, note the user's request time, read its zipped parts, let the test switch speak, and
// hand the command to the script's table of commands. A script is
// "require lib/shop.php; shop_run([COMMAND => function (ShopRequest $r) {...}, ...]);" and every command
// ends with one of the answer_* calls.
//
// No error text of PHP reaches an answer: warnings become exceptions, and an exception or a fatal error is
// answered with PHP_ERROR and a plain text while the details go to the server's log.

ini_set('display_errors', '0');
ini_set('log_errors', '1');
error_reporting(E_ALL);
ob_start();

require_once __DIR__ . '/config.php';
require_once __DIR__ . '/answer.php';
require_once __DIR__ . '/request.php';
require_once __DIR__ . '/testswitch.php';
require_once __DIR__ . '/testcommands.php';

const SHOP_FAILED_TEXT = 'The server could not carry out the command';

set_error_handler(function (int $level, string $message, string $file, int $line): bool {
    if ((error_reporting() & $level) === 0) {
        return false; // silenced with @
    }
    throw new ErrorException($message, 0, $level, $file, $line);
});

register_shutdown_function(function (): void {
    $error = error_get_last();
    if (answer_sent() || $error === null
        || !in_array($error['type'], [E_ERROR, E_CORE_ERROR, E_COMPILE_ERROR, E_PARSE, E_USER_ERROR], true)) {
        return;
    }
    answer_bytes('PHP_ERROR:' . SHOP_FAILED_TEXT);
});

function shop_authenticate(ShopRequest $r): void
{
    $db = shop_db();
    $q = $db->prepare("SELECT * FROM user_shop WHERE login = ? AND login <> ''");
    $q->execute([$r->login]);
    $users = $q->fetchAll();
    // The read ends before the write below, which would otherwise find its snapshot outdated.
    $q->closeCursor();
    // A user without a password digest never logs in.
    $user = count($users) === 1 ? $users[0] : false;
    if ($user === false || strlen((string)$user['pass_code']) !== 32
        || !hash_equals(strtolower($user['pass_code']), $r->pass)) {
        throw new ShopAnswer('WRONG_PASSWORD');
    }
    $db->prepare("INSERT OR REPLACE INTO user_activity (user_id, last_request) VALUES (?, datetime('now', 'localtime'))")
        ->execute([$user['id']]);
    $r->user = $user;
    shop_request_functions($db, (int)$user['id']);
}

// What the shop's own queries (a set's select_sql) may ask of the request: the requesting user's id, and the
// address the client reached the server at.
function shop_request_functions(PDO $db, int $userId): void
{
    $db->sqliteCreateFunction('shop_user_id', fn() => $userId, 0);
    $db->sqliteCreateFunction('shop_address', fn() => shop_own_address(), 0);
}

function shop_own_address(): string
{
    $host = (string)($_SERVER['HTTP_HOST'] ?? '');
    if ($host === '' || !preg_match('/^[A-Za-z0-9.:\[\]-]+$/', $host)) {
        $host = ($_SERVER['SERVER_NAME'] ?? '127.0.0.1') . ':' . ($_SERVER['SERVER_PORT'] ?? '80');
    }
    return (empty($_SERVER['HTTPS']) || $_SERVER['HTTPS'] === 'off' ? 'http://' : 'https://') . $host;
}

function shop_run(array $commands): never
{
    try {
        if (($_SERVER['REQUEST_METHOD'] ?? '') !== 'POST') {
            throw new ShopAnswer('ACCESS_DENIED');
        }
        $r = ShopRequest::fromPost();
        shop_authenticate($r);
        $r->readParts();
        test_switch_apply();
        if (test_mode()) {
            $commands += test_commands();
        }
        $handler = $commands[$r->command] ?? null;
        if ($handler === null) {
            throw new ShopAnswer('PHP_ERROR', 'Unknown command ' . $r->command);
        }
        $handler($r);
        throw new ShopAnswer('PHP_ERROR', 'The command ' . $r->command . ' gave no answer');
    } catch (ShopAnswer $a) {
        // An error text that the code page cannot hold still reaches the client, as far as it can.
        $text = $a->text === null ? null : @iconv('UTF-8', shop_code_page() . '//TRANSLIT', $a->text);
        answer_bytes($text === null || $text === false ? $a->keyword : $a->keyword . ':' . $text);
    } catch (PDOException $e) {
        answer_bytes('SQL_ERROR:' . (string)@iconv('UTF-8', shop_code_page() . '//TRANSLIT', $e->getMessage()));
    } catch (Throwable $e) {
        error_log($e->__toString());
        answer_bytes('PHP_ERROR:' . SHOP_FAILED_TEXT);
    }
}
