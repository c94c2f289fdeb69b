<?php
// Only the shop's scripts and its outside pages are reachable; everything else in this folder (schema,
// libraries) is not.
$path = parse_url($_SERVER['REQUEST_URI'], PHP_URL_PATH);
if (is_string($path) && preg_match('#^/(system/core/sc_|outside/)[a-z_]+\.php$#', $path) && is_file(__DIR__ . $path)) {
    return false;
}
http_response_code(404);
header('Content-Type: text/plain');
echo 'Not found';
