<?php
// What every script does with a request: read it, check the login and password digest, note the user's
// request time, let the test switch speak, and hand the command to the script's table of commands.
// A script is "require lib/shop.php; shop_run([COMMAND => function (ShopRequest $r) {...}, ...]);" and
// every command ends with one of the answer_* calls.

ini_set('display_errors', 'stderr');
error_reporting(E_ALL);
ob_start();

require_once __DIR__ . '/config.php';
require_once __DIR__ . '/answer.php';
require_once __DIR__ . '/request.php';
require_once __DIR__ . '/testswitch.php';
require_once __DIR__ . '/testcommands.php';

function shop_authenticate(ShopRequest $r): void
{
    $db = shop_db();
    $q = $db->prepare('SELECT * FROM users WHERE login = ?');
    $q->execute([$r->login]);
    $user = $q->fetch();
    // An open cursor keeps a read snapshot, and a write on top of it fails at once when another request wrote.
    $q->closeCursor();
    if ($user === false || !hash_equals(strtolower($user['pass_code']), $r->pass)) {
        throw new ShopAnswer('WRONG_PASSWORD');
    }
    $db->prepare("UPDATE users SET last_request = datetime('now', 'localtime') WHERE id = ?")
        ->execute([$user['id']]);
    $r->user = $user;
}

function shop_run(array $commands): never
{
    try {
        if (($_SERVER['REQUEST_METHOD'] ?? '') !== 'POST') {
            throw new ShopAnswer('ACCESS_DENIED');
        }
        $r = ShopRequest::fromPost();
        shop_authenticate($r);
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
        $text = $a->text === null ? null : iconv('UTF-8', shop_code_page() . '//TRANSLIT', $a->text);
        answer_bytes($text === null || $text === false ? $a->keyword : $a->keyword . ':' . $text);
    } catch (PDOException $e) {
        answer_bytes('SQL_ERROR:' . (string)iconv('UTF-8', shop_code_page() . '//TRANSLIT', $e->getMessage()));
    } catch (Throwable $e) {
        error_log($e->__toString());
        answer_bytes('PHP_ERROR:' . (string)iconv('UTF-8', shop_code_page() . '//TRANSLIT', $e->getMessage()));
    }
}
