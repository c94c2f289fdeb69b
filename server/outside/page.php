<?php
// The demo shop's outside page, as a shop's own staff page would be. The program opens a page marked AUTH 1
// with a login post: "login" in the wire code page and "pass_code", the MD5 digest of the password's bytes
// in that code page. The page's own form posts "login" and "password" in UTF-8. A login that matches a user
// shows the user's name; anything else shows the login form. Nothing is remembered between requests.
ini_set('display_errors', '0');
ini_set('log_errors', '1');
require_once __DIR__ . '/../system/core/lib/config.php';

const PAGE_TITLES = [
    '' => 'Личный кабинет',
    'entry' => 'Вход на сайт',
    'stock' => 'Остатки на складе',
    'help' => 'Справка',
    'goods' => 'Товар на сайте',
    'order' => 'Заказ на сайте',
    'client' => 'Клиент на сайте',
    'order_client' => 'Покупатель заказа',
    'order_goods' => 'Товары заказа',
];

// The user the request logs in as, or null: $tried tells a failed login from none.
function page_login(?bool &$tried): ?array
{
    $tried = false;
    if (($_SERVER['REQUEST_METHOD'] ?? '') !== 'POST' || !is_string($_POST['login'] ?? null)) {
        return null;
    }
    $tried = true;
    $login = $_POST['login'];
    if (is_string($_POST['pass_code'] ?? null)) {
        $login = @iconv(shop_code_page(), 'UTF-8', $login);
        $digest = strtolower($_POST['pass_code']);
    } elseif (is_string($_POST['password'] ?? null)) {
        $bytes = @iconv('UTF-8', shop_code_page(), $_POST['password']);
        $digest = $bytes === false ? '' : md5($bytes);
    } else {
        return null;
    }
    if ($login === false || $digest === '') {
        return null;
    }
    $q = shop_db()->prepare('SELECT * FROM users WHERE login = ?');
    $q->execute([$login]);
    $user = $q->fetch();
    return $user !== false && hash_equals(strtolower((string)$user['pass_code']), $digest) ? $user : null;
}

function h(string $text): string
{
    return htmlspecialchars($text, ENT_QUOTES | ENT_SUBSTITUTE, 'UTF-8');
}

try {
    $view = is_string($_GET['view'] ?? null) ? $_GET['view'] : '';
    $title = PAGE_TITLES[$view] ?? PAGE_TITLES[''];
    $user = page_login($tried);
    $body = $user !== null
        ? '<p>Вы вошли как <strong id="user">' . h((string)($user['name'] ?: $user['login'])) . '</strong></p>'
        : ($tried ? '<p id="refused">Неверный логин или пароль.</p>' : '')
            . '<form id="login" method="post" accept-charset="UTF-8">'
            . '<label>Логин <input name="login" autocomplete="username"></label> '
            . '<label>Пароль <input name="password" type="password" autocomplete="current-password"></label> '
            . '<button type="submit">Войти</button></form>';
    // What a service page was posted besides the login: the window's current rows.
    $posted = [];
    foreach ($_POST as $name => $value) {
        if (is_string($value) && !in_array($name, ['login', 'pass_code', 'password'], true)) {
            $posted[] = $name . '=' . $value;
        }
    }
    if (count($posted) > 0) {
        $body .= '<p id="posted">' . h(implode('&', $posted)) . '</p>';
    }
    // The goods page names the goods it was posted, as a shop's page about them would find them.
    if ($view === 'goods') {
        $body .= '<dl id="goods">';
        foreach (['topic_id' => 'Раздел', 'store_id' => 'Товар', 'store_set' => 'Выбранные товары'] as $name => $caption) {
            $value = is_string($_POST[$name] ?? null) ? $_POST[$name] : '';
            $body .= '<dt>' . h($caption) . '</dt><dd id="' . $name . '">' . ($value === '' ? '—' : h($value)) . '</dd>';
        }
        $body .= '</dl>';
    }
    $status = 200;
} catch (Throwable $e) {
    error_log($e->__toString());
    $title = 'Ошибка';
    $body = '<p>Страница сейчас недоступна.</p>';
    $status = 500;
}

http_response_code($status);
header('Content-Type: text/html; charset=utf-8');
header('Cache-Control: no-store');
echo '<!DOCTYPE html><html lang="ru"><head><meta charset="utf-8"><title>', h($title), '</title>',
    '<style>body{font-family:sans-serif;margin:2em}h1{font-size:1.4em}label{margin-right:1em}#posted{word-break:break-all}</style>',
    '</head><body><h1>', h($title), '</h1>', $body, '</body></html>';
