<?php
// The site's files as the scripts window sees them. The site lives in the data folder's "site/":
//
//     templates/<template>/            a template: its style sheets (*.css) and scripts (*.js),
//     templates/<template>/images/     its pictures (folders and images),
//     templates/<template>/<page>/     the HTML pages (*.htm) the PHP page <page>.php shows in this template,
//     <page>.php                       the site's PHP pages,
//     modules/<module>.php             its modules,
//     images/                          the site's pictures (folders and images).
//
// A path of a request names a file the way the tree does ("/templates/blue/style.css"); it is taken apart
// into bare names, each checked, and it must have the shape of its kind: nothing of a request reaches
// outside the site folder, and no request reads or writes a file of another kind.
require_once __DIR__ . '/config.php';
require_once __DIR__ . '/answer.php';

const SITE_NAME_MAX = 100;
const SITE_PATH_MAX = 240;
const SITE_IMAGE_MAX_BYTES = 8 * 1024 * 1024;
const SITE_IMAGE_EXTENSIONS = ['png', 'jpg', 'jpeg', 'gif', 'webp'];
const SITE_TREE_MAX_NODES = 100000;

// Kinds of the tree's nodes, as the client numbers them.
const KIND_GROUP = 0;
const KIND_TEMPLATE = 1;
const KIND_MODULE = 2;
const KIND_HTML = 3;
const KIND_CSS = 4;
const KIND_JS = 5;
const KIND_PAGE = 9;
const KIND_IMAGE_DIR = 12;
const KIND_IMAGE = 13;

function site_folder(): string
{
    $folder = shop_data_folder() . '/site';
    if (!is_dir($folder)) {
        @mkdir($folder, 0777, true);
    }
    return $folder;
}

function site_cache_folder(): string
{
    return shop_data_folder() . '/site_cache';
}

function site_refuse(string $what): never
{
    throw new ShopAnswer('PHP_ERROR', 'Refused: ' . $what);
}

// A file or folder name as a request gives it: no separator, no "." or "..", nothing hidden, no control
// character or character a file system of the shops' servers refuses, at most SITE_NAME_MAX characters.
function site_name_ok(string $name): bool
{
    return $name !== '' && mb_check_encoding($name, 'UTF-8') && mb_strlen($name, 'UTF-8') <= SITE_NAME_MAX
        && !preg_match('#[\x00-\x1f\x7f/\\\\:*?"<>|]#', $name) && $name[0] !== '.'
        && !str_ends_with($name, '.') && trim($name) === $name;
}

function site_name(string $name, string $what): string
{
    if (!site_name_ok($name)) {
        site_refuse("the $what name \"$name\"");
    }
    return $name;
}

function site_extension(string $name): string
{
    $dot = strrpos($name, '.');
    return $dot === false ? '' : strtolower(substr($name, $dot + 1));
}

// The bare names of a path ("/a/b" or "a/b"); null when any part is not a plain name.
function site_segments(string $path): ?array
{
    if ($path === '' || strlen($path) > SITE_PATH_MAX * 4 || mb_strlen($path, 'UTF-8') > SITE_PATH_MAX) {
        return null;
    }
    $parts = explode('/', ltrim($path, '/'));
    foreach ($parts as $part) {
        if (!site_name_ok($part)) {
            return null;
        }
    }
    return $parts;
}

// What a path of the tree stands for: its kind and its place in the site folder, or null when it has
// the shape of no kind.
function site_classify(string $path): ?array
{
    $s = site_segments($path);
    if ($s === null) {
        return null;
    }
    $n = count($s);
    $ext = site_extension($s[$n - 1]);
    $kind = null;
    if ($n === 1 && $ext === 'php') {
        $kind = KIND_PAGE;
    } elseif ($n === 1 && $s[0] === 'images') {
        $kind = KIND_IMAGE_DIR;
    } elseif ($n === 2 && $s[0] === 'modules' && $ext === 'php') {
        $kind = KIND_MODULE;
    } elseif ($s[0] === 'images') {
        $kind = in_array($ext, SITE_IMAGE_EXTENSIONS, true) ? KIND_IMAGE : KIND_IMAGE_DIR;
    } elseif ($s[0] === 'templates' && $n >= 2) {
        if ($n === 2) {
            $kind = KIND_TEMPLATE;
        } elseif ($n === 3 && ($ext === 'css' || $ext === 'js')) {
            $kind = $ext === 'css' ? KIND_CSS : KIND_JS;
        } elseif ($n === 4 && $s[2] !== 'images' && $ext === 'htm') {
            $kind = KIND_HTML;
        } elseif ($s[2] === 'images') {
            $kind = $n > 3 && in_array($ext, SITE_IMAGE_EXTENSIONS, true) ? KIND_IMAGE : KIND_IMAGE_DIR;
        }
    }
    if ($kind === null) {
        return null;
    }
    return ['kind' => $kind, 'path' => '/' . implode('/', $s), 'segments' => $s,
            'file' => site_folder() . '/' . implode('/', $s)];
}

// The path, checked to be of one of the kinds; refused otherwise. A path whose folders lead out of the site
// (a link placed there) is refused as well.
function site_path(string $path, array $kinds, string $what = 'path'): array
{
    $c = site_classify($path);
    if ($c === null || !in_array($c['kind'], $kinds, true) || !site_inside($c['file'])) {
        site_refuse("the $what \"$path\"");
    }
    return $c;
}

// Whether the file or folder (or, when it does not exist, the folder it would be made in) lies in the site.
function site_inside(string $file): bool
{
    $root = realpath(site_folder());
    $probe = $file;
    while (!file_exists($probe) && !is_link($probe)) {
        $probe = dirname($probe);
    }
    $real = realpath($probe);
    return $root !== false && $real !== false && ($real === $root || str_starts_with($real, $root . '/'));
}

function site_page_file(string $name): string
{
    return site_folder() . '/' . site_name($name, 'page') . '.php';
}

function site_module_file(string $name): string
{
    return site_folder() . '/modules/' . site_name($name, 'module') . '.php';
}

function site_template_folder(string $name): string
{
    return site_folder() . '/templates/' . site_name($name, 'template');
}

// The entries of a folder, sorted as people read them, without hidden files and links: the tree never
// shows what lies outside the site.
function site_list(string $folder): array
{
    if (!is_dir($folder) || is_link($folder)) {
        return [];
    }
    $names = array_values(array_filter(scandir($folder),
                                       fn($n) => $n[0] !== '.' && site_name_ok($n) && !is_link("$folder/$n")));
    usort($names, 'strnatcasecmp');
    return $names;
}

function site_attributes(string $path): array
{
    $q = shop_db()->prepare('SELECT * FROM script_attributes WHERE path = ?');
    $q->execute([$path]);
    $row = $q->fetch();
    $q->closeCursor();
    return $row === false ? [] : $row;
}

// The attributes of every file by path (one read for a whole tree).
function site_all_attributes(): array
{
    $all = [];
    foreach (shop_db()->query('SELECT * FROM script_attributes') as $row) {
        $all[$row['path']] = $row;
    }
    return $all;
}

// Renames or removes the attributes of one path and of every path below it.
function site_attributes_move(PDO $db, string $from, ?string $to): void
{
    // Compared exactly: LIKE would take "/templates/Blue/" for "/templates/blue/".
    $below = $from . '/';
    if ($to === null) {
        $db->prepare('DELETE FROM script_attributes WHERE path = ? OR SUBSTR(path, 1, LENGTH(?)) = ?')
            ->execute([$from, $below, $below]);
        return;
    }
    $db->prepare('UPDATE script_attributes SET path = ? || SUBSTR(path, LENGTH(?) + 1)
                  WHERE path = ? OR SUBSTR(path, 1, LENGTH(?)) = ?')
        ->execute([$to, $from, $from, $below, $below]);
}

// The tree of the site in the order the client shows it: one array per node.
function site_tree(): array
{
    $nodes = [];
    $attributes = site_all_attributes();
    $add = function (string $name, string $path, int $level, int $kind) use (&$nodes, $attributes) {
        if (count($nodes) >= SITE_TREE_MAX_NODES) {
            throw new ShopAnswer('PHP_ERROR', 'The site has more files than the tree can show');
        }
        $node = ['name' => $name, 'path' => $path, 'tlevel' => $level, 'kind' => $kind];
        if (isset($attributes[$path])) {
            $a = $attributes[$path];
            $node += ['param_info' => $a['param_info'], 'unit_info' => $a['unit_info'],
                      'table_info' => $a['table_info'], 'includes' => $a['includes'],
                      'cache_on' => $a['cache_on'], 'cache_time' => $a['cache_time']];
        }
        $nodes[] = $node;
    };
    $images = function (string $path, int $level) use (&$images, $add) {
        $folder = site_folder() . $path;
        $add(basename($path), $path, $level, KIND_IMAGE_DIR);
        $entries = site_list($folder);
        foreach ($entries as $e) {
            if (is_dir("$folder/$e") && !is_link("$folder/$e")) {
                $images("$path/$e", $level + 1);
            }
        }
        foreach ($entries as $e) {
            if (is_file("$folder/$e") && in_array(site_extension($e), SITE_IMAGE_EXTENSIONS, true)) {
                $add($e, "$path/$e", $level + 1, KIND_IMAGE);
            }
        }
    };
    $root = site_folder();
    $templates = array_values(array_filter(site_list("$root/templates"), fn($t) => is_dir("$root/templates/$t")));
    $pages = array_values(array_filter(site_list($root), fn($p) => site_extension($p) === 'php' && is_file("$root/$p")));
    $modules = array_values(array_filter(site_list("$root/modules"),
                                         fn($m) => site_extension($m) === 'php' && is_file("$root/modules/$m")));

    $add('GroupSite', '', 0, KIND_GROUP);
    $add('GroupTemplates', '', 1, KIND_GROUP);
    foreach ($templates as $t) {
        $add($t, "/templates/$t", 2, KIND_TEMPLATE);
        foreach (['css' => KIND_CSS, 'js' => KIND_JS] as $ext => $kind) {
            foreach (site_list("$root/templates/$t") as $f) {
                if (site_extension($f) === $ext && is_file("$root/templates/$t/$f")) {
                    $add($f, "/templates/$t/$f", 3, $kind);
                }
            }
        }
        if (is_dir("$root/templates/$t/images")) {
            $images("/templates/$t/images", 3);
        }
    }
    $add('GroupScripts', '', 1, KIND_GROUP);
    $add('GroupPages', '', 2, KIND_GROUP);
    foreach ($pages as $p) {
        $add($p, "/$p", 3, KIND_PAGE);
        $bare = substr($p, 0, -4);
        foreach ($templates as $t) {
            $add($t, "/templates/$t", 4, KIND_TEMPLATE);
            foreach (site_list("$root/templates/$t/$bare") as $h) {
                if (site_extension($h) === 'htm' && is_file("$root/templates/$t/$bare/$h")) {
                    $add($h, "/templates/$t/$bare/$h", 5, KIND_HTML);
                }
            }
        }
    }
    $add('GroupModules', '', 2, KIND_GROUP);
    foreach ($modules as $m) {
        $add($m, "/modules/$m", 3, KIND_MODULE);
    }
    @mkdir("$root/images", 0777, true);
    $images('/images', 1);
    return $nodes;
}

// A file's text: its bytes read as UTF-8 when asked for Unicode, else in the shop's code page.
function site_read_text(string $file, bool $unicode): string
{
    $bytes = file_get_contents($file);
    if ($bytes === false) {
        throw new ShopAnswer('PHP_ERROR', 'The file cannot be read');
    }
    if ($unicode) {
        if (str_starts_with($bytes, "\xEF\xBB\xBF")) {
            $bytes = substr($bytes, 3);
        }
        if (!mb_check_encoding($bytes, 'UTF-8')) {
            throw new ShopAnswer('PHP_ERROR', 'The file is not UTF-8 text');
        }
        return $bytes;
    }
    $text = @iconv(shop_code_page(), 'UTF-8', $bytes);
    if ($text === false) {
        throw new ShopAnswer('PHP_ERROR', 'The file is not text in the code page ' . shop_code_page());
    }
    return $text;
}

// Writes the bytes whole or not at all: a reader never sees half a file.
function site_write_file(string $file, string $bytes): void
{
    $temp = dirname($file) . '/.' . basename($file) . '.' . bin2hex(random_bytes(6)) . '.part';
    if (file_put_contents($temp, $bytes) !== strlen($bytes) || !rename($temp, $file)) {
        @unlink($temp);
        throw new ShopAnswer('PHP_ERROR', 'The file cannot be written');
    }
}

function site_encode_text(string $text, bool $unicode): string
{
    if ($unicode) {
        return $text;
    }
    $bytes = @iconv('UTF-8', shop_code_page(), $text);
    if ($bytes === false) {
        throw new ShopAnswer('PHP_ERROR', 'The text cannot be written in the code page ' . shop_code_page());
    }
    return $bytes;
}

// Removes a folder with everything in it; links are removed, never followed.
function site_remove_tree(string $path): void
{
    if (is_link($path) || is_file($path)) {
        if (!unlink($path)) {
            throw new ShopAnswer('PHP_ERROR', 'A file cannot be removed');
        }
        return;
    }
    if (!is_dir($path)) {
        return;
    }
    foreach (scandir($path) as $e) {
        if ($e !== '.' && $e !== '..') {
            site_remove_tree("$path/$e");
        }
    }
    if (!rmdir($path)) {
        throw new ShopAnswer('PHP_ERROR', 'A folder cannot be removed');
    }
}

function site_rename(string $from, string $to): void
{
    if (!file_exists($from)) {
        throw new ShopAnswer('PHP_ERROR', 'There is no such file on the server');
    }
    if (file_exists($to) && strcasecmp($from, $to) !== 0) {
        throw new ShopAnswer('PHP_ERROR', 'The new name is taken');
    }
    if (!rename($from, $to)) {
        throw new ShopAnswer('PHP_ERROR', 'The file cannot be renamed');
    }
}

// The bytes of an uploaded picture of one of the site's formats, whose bytes are what its name says; its size
// is checked before it is read.
function site_image_bytes(string $name, string $file): string
{
    $size = @filesize($file);
    if ($size === false || $size === 0 || $size > SITE_IMAGE_MAX_BYTES) {
        throw new ShopAnswer('SECURITY_LIMIT');
    }
    $bytes = file_get_contents($file);
    if (!is_string($bytes) || strlen($bytes) !== $size) {
        throw new ShopAnswer('PHP_ERROR', 'The picture did not arrive whole');
    }
    $ext = site_extension($name);
    $info = @getimagesizefromstring($bytes);
    $types = ['png' => [IMAGETYPE_PNG], 'jpg' => [IMAGETYPE_JPEG], 'jpeg' => [IMAGETYPE_JPEG],
              'gif' => [IMAGETYPE_GIF], 'webp' => [IMAGETYPE_WEBP]];
    if (!isset($types[$ext]) || $info === false || !in_array($info[2], $types[$ext], true)) {
        site_refuse("the picture \"$name\"");
    }
    return $bytes;
}
