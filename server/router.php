<?php
// Only the shop's scripts, its outside pages and the demo site (lib/siteview.php: its pages, sheets, scripts
// and pictures) are reachable; everything else in this folder (schema, libraries) is not.
$path = parse_url($_SERVER['REQUEST_URI'], PHP_URL_PATH);
if (is_string($path) && preg_match('#^/(system/core/sc_|outside/)[a-z_]+\.php$#', $path) && is_file(__DIR__ . $path)) {
    return false;
}
if (is_string($path) && !str_starts_with($path, '/system/') && !str_starts_with($path, '/outside/')
    && in_array($_SERVER['REQUEST_METHOD'] ?? '', ['GET', 'HEAD'], true)) {
    require __DIR__ . '/system/core/lib/siteview.php';
    siteview_serve($path);
}
http_response_code(404);
header('Content-Type: text/plain');
echo 'Not found';
