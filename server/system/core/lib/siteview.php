<?php
// The demo shop's site as a browser sees it, for the scripts window's preview: "/" and "/<page>.php" show the
// page's HTML page in the site's template ("site_template", else the first template), with "{PATH}",
// "{CHARSET}" and "{SCRIPT_VERSION}" filled in and each "{KORVAN:module(...)}" replaced by the module's
// output. The stand-in runs no PHP of the site: a module's output is its description, kept in the output
// cache (site_cache/<module>.php.html) while its cache is on. Style sheets, scripts and pictures of the
// templates and of "images" are served as they are; nothing else of the site is reachable.
ini_set('display_errors', '0');
require_once __DIR__ . '/config.php';
require_once __DIR__ . '/answer.php';
require_once __DIR__ . '/scripts.php';

function siteview_not_found(): never
{
    http_response_code(404);
    header('Content-Type: text/plain');
    echo 'Not found';
    exit(0);
}

function siteview_setting(string $name): string
{
    $q = shop_db()->prepare('SELECT value FROM server_settings WHERE name = ?');
    $q->execute([$name]);
    return (string)$q->fetchColumn();
}

function siteview_template(): ?string
{
    $wanted = siteview_setting('site_template');
    $root = site_folder() . '/templates';
    if ($wanted !== '' && site_name_ok($wanted) && is_dir("$root/$wanted")) {
        return $wanted;
    }
    foreach (site_list($root) as $t) {
        if (is_dir("$root/$t")) {
            return $t;
        }
    }
    return null;
}

function siteview_module(string $name): string
{
    $path = "/modules/$name.php";
    if (!site_name_ok($name) || !is_file(site_folder() . $path)) {
        return '';
    }
    $a = site_attributes($path);
    $cacheOn = (int)($a['cache_on'] ?? 1) === 1;
    $cache = site_cache_folder() . "/$name.php.html";
    $lifetime = (int)($a['cache_time'] ?? 0);
    if ($cacheOn && is_file($cache) && ($lifetime <= 0 || filemtime($cache) + $lifetime > time())) {
        return (string)file_get_contents($cache);
    }
    $out = '<div class="module" data-module="' . htmlspecialchars($name) . '">'
        . htmlspecialchars((string)($a['unit_info'] ?? $name)) . '</div>';
    if ($cacheOn) {
        @mkdir(site_cache_folder(), 0777, true);
        site_write_file($cache, $out);
    }
    return $out;
}

function siteview_page(string $page): never
{
    $template = siteview_template();
    if (!site_name_ok($page) || !is_file(site_page_file($page)) || $template === null) {
        siteview_not_found();
    }
    $folder = site_folder() . "/templates/$template/$page";
    $file = "$folder/$page.htm";
    if (!is_file($file)) {
        $pages = array_values(array_filter(site_list($folder), fn($h) => site_extension($h) === 'htm'));
        $file = $pages ? "$folder/{$pages[0]}" : null;
    }
    if ($file === null) {
        siteview_not_found();
    }
    $path = "/templates/$template/$page/" . basename($file);
    $unicode = (int)(site_attributes($path)['unicode'] ?? 0) === 1;
    $html = site_read_text($file, $unicode);
    $html = strtr($html, ['{PATH}' => "/templates/$template", '{CHARSET}' => 'utf-8',
                          '{SCRIPT_VERSION}' => siteview_setting('server_version')]);
    $html = preg_replace_callback('/\{KORVAN:([^(){}\s]+)\([^{}]*\)\}/u', fn($m) => siteview_module($m[1]), $html);
    header('Content-Type: text/html; charset=utf-8');
    echo $html;
    exit(0);
}

function siteview_static(string $path): never
{
    $types = ['css' => 'text/css', 'js' => 'application/javascript', 'png' => 'image/png', 'jpg' => 'image/jpeg',
              'jpeg' => 'image/jpeg', 'gif' => 'image/gif', 'webp' => 'image/webp'];
    $c = site_classify($path);
    if ($c === null || !in_array($c['kind'], [KIND_CSS, KIND_JS, KIND_IMAGE], true) || !site_inside($c['file'])
        || !is_file($c['file'])) {
        siteview_not_found();
    }
    header('Content-Type: ' . $types[site_extension($c['path'])]);
    header('Content-Length: ' . filesize($c['file']));
    readfile($c['file']);
    exit(0);
}

function siteview_serve(string $path): never
{
    try {
        $path = rawurldecode($path);
        if ($path === '/' || $path === '') {
            siteview_page('index');
        }
        if (preg_match('#^/([^/]+)\.php$#u', $path, $m)) {
            siteview_page($m[1]);
        }
        if (str_starts_with($path, '/templates/') || str_starts_with($path, '/images/')) {
            siteview_static($path);
        }
    } catch (Throwable $e) {
        error_log($e->__toString());
        http_response_code(500);
        exit(0);
    }
    siteview_not_found();
}
