<?php
// The scripts window's commands over the site folder (lib/scripts.php): the tree, loading and saving one
// file's text with what is kept beside it, and adding, renaming and removing templates, style sheets and
// scripts, PHP pages and modules, HTML pages, pictures and picture folders; clearing the modules' output
// cache; the table tree, one query and the table statistics of the site's database, and the search through
// the site's files (lib/scriptsql.php). Every command needs a right of its own name; every command that writes takes the write lock at its
// start, so two users' changes of the site come one after the other.
require __DIR__ . '/lib/shop.php';
require_once __DIR__ . '/lib/tablesets.php';
require_once __DIR__ . '/lib/scripts.php';
require_once __DIR__ . '/lib/scriptsql.php';

function scripts_begin(ShopRequest $r, string $command): void
{
    require_right($r, $command);
}

// Runs a change of the site under the write lock and answers that it was done.
function scripts_write(callable $change): never
{
    db_write(function (PDO $db) use ($change) {
        $change($db);
    });
    answer_query_execute();
}

function scripts_param(ShopRequest $r, string $name): string
{
    return (string)$r->param($name, '');
}

function scripts_load_tree(ShopRequest $r): never
{
    scripts_begin($r, 'LOAD_SCRIPTS_TREE');
    $doc = new DOMDocument('1.0', 'UTF-8');
    $root = $doc->appendChild($doc->createElement('DIRERADORA'));
    $q = shop_db()->query("SELECT value FROM server_settings WHERE name = 'scripts_dbnick'");
    $root->setAttribute('DBNick', (string)$q->fetchColumn());
    $q->closeCursor();
    foreach (site_tree() as $node) {
        $e = $root->appendChild($doc->createElement('NODE'));
        foreach ($node as $name => $value) {
            $e->setAttribute($name, (string)$value);
        }
    }
    systalk_zip_result($doc);
}

// A load answers "WRONG_PATH" for a path the server has no file of that kind for.
function scripts_load(ShopRequest $r, string $command, array $kinds): never
{
    scripts_begin($r, $command);
    $path = scripts_param($r, 'path');
    $c = site_classify($path);
    if ($c === null || !in_array($c['kind'], $kinds, true) || !site_inside($c['file']) || !is_file($c['file'])) {
        answer_return_value('WRONG_PATH');
    }
    $text = site_read_text($c['file'], scripts_param($r, 'unicode') === 'true');
    $a = site_attributes($c['path']);
    $doc = new DOMDocument('1.0', 'UTF-8');
    $root = $doc->appendChild($doc->createElement('DIRERADORA'));
    $file = $root->appendChild($doc->createElement('FILE'));
    $file->appendChild($doc->createTextNode($text));
    foreach (['unit_info', 'param_info', 'table_info', 'original', 'includes', 'cache_on', 'cache_time'] as $name) {
        if (isset($a[$name])) {
            $file->setAttribute($name, (string)$a[$name]);
        }
    }
    systalk_zip_result($doc);
}

// The FILE element of a save: the text goes into the file, the rest beside it. Attributes the client does
// not send keep what the server has.
function scripts_save(ShopRequest $r, string $command, array $kinds): never
{
    scripts_begin($r, $command);
    $doc = $r->xmlDocument();
    $files = $doc->documentElement === null ? null : $doc->documentElement->getElementsByTagName('FILE');
    if ($files === null || $files->length !== 1) {
        throw new ShopAnswer('PHP_ERROR', 'A save holds one FILE element');
    }
    $file = $files->item(0);
    $c = site_path($file->getAttribute('path'), $kinds);
    $unicode = $file->getAttribute('unicode') === 'true';
    $bytes = site_encode_text($file->getAttribute('content'), $unicode);
    scripts_write(function (PDO $db) use ($c, $file, $unicode, $bytes) {
        if (!is_file($c['file'])) {
            throw new ShopAnswer('PHP_ERROR', 'There is no such file on the server: ' . $c['path']);
        }
        $a = site_attributes($c['path']) + ['unit_info' => '', 'param_info' => '', 'table_info' => '', 'includes' => '',
                                             'cache_on' => 1, 'cache_time' => 0, 'original' => ''];
        foreach (['unit_info', 'param_info', 'table_info', 'includes', 'original'] as $name) {
            if ($file->hasAttribute($name)) {
                $a[$name] = $file->getAttribute($name);
            }
        }
        foreach (['cache_on', 'cache_time'] as $name) {
            if ($file->hasAttribute($name)) {
                $a[$name] = (int)$file->getAttribute($name);
            }
        }
        $db->prepare('INSERT OR REPLACE INTO script_attributes (path, unit_info, param_info, table_info, includes,
                      cache_on, cache_time, original, unicode) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)')
            ->execute([$c['path'], $a['unit_info'], $a['param_info'], $a['table_info'], $a['includes'],
                       $a['cache_on'], $a['cache_time'], $a['original'], $unicode ? 1 : 0]);
        site_write_file($c['file'], $bytes);
    });
}

function scripts_template_add(ShopRequest $r): never
{
    scripts_begin($r, 'SCRIPTS_TEMPLATE_ADD');
    $folder = site_template_folder(scripts_param($r, 'template'));
    scripts_write(function () use ($folder) {
        if (file_exists($folder)) {
            throw new ShopAnswer('PHP_ERROR', 'The template exists');
        }
        @mkdir(dirname($folder), 0777, true);
        if (!mkdir($folder)) {
            throw new ShopAnswer('PHP_ERROR', 'The template cannot be made');
        }
    });
}

function scripts_template_rename(ShopRequest $r): never
{
    scripts_begin($r, 'SCRIPTS_TEMPLATE_RENAME');
    $was = site_name(scripts_param($r, 'was_template'), 'template');
    $new = site_name(scripts_param($r, 'new_template'), 'template');
    scripts_write(function (PDO $db) use ($was, $new) {
        if (!is_dir(site_template_folder($was)) || is_link(site_template_folder($was))) {
            throw new ShopAnswer('PHP_ERROR', 'There is no such template');
        }
        site_rename(site_template_folder($was), site_template_folder($new));
        site_attributes_move($db, "/templates/$was", "/templates/$new");
    });
}

function scripts_template_remove(ShopRequest $r): never
{
    scripts_begin($r, 'SCRIPTS_TEMPLATE_REMOVE');
    $name = site_name(scripts_param($r, 'template'), 'template');
    scripts_write(function (PDO $db) use ($name) {
        $folder = site_template_folder($name);
        if (!is_dir($folder) || is_link($folder)) {
            throw new ShopAnswer('PHP_ERROR', 'There is no such template');
        }
        site_remove_tree($folder);
        site_attributes_move($db, "/templates/$name", null);
    });
}

// "template/name.css" or "template/name.js".
function scripts_template_file(string $name): array
{
    return site_path('/templates/' . $name, [KIND_CSS, KIND_JS], 'file');
}

function scripts_file_add(ShopRequest $r): never
{
    scripts_begin($r, 'SCRIPTS_FILE_ADD');
    $c = scripts_template_file(scripts_param($r, 'filename'));
    scripts_write(function () use ($c) {
        if (!is_dir(dirname($c['file']))) {
            throw new ShopAnswer('PHP_ERROR', 'There is no such template');
        }
        if (file_exists($c['file'])) {
            throw new ShopAnswer('PHP_ERROR', 'The file exists');
        }
        site_write_file($c['file'], '');
    });
}

function scripts_file_rename(ShopRequest $r): never
{
    scripts_begin($r, 'SCRIPTS_FILE_RENAME');
    $was = scripts_template_file(scripts_param($r, 'was_filename'));
    $new = scripts_template_file(scripts_param($r, 'new_filename'));
    if ($was['segments'][1] !== $new['segments'][1]) {
        site_refuse('a move to another template');
    }
    scripts_write(function (PDO $db) use ($was, $new) {
        site_rename($was['file'], $new['file']);
        site_attributes_move($db, $was['path'], $new['path']);
    });
}

function scripts_file_remove(ShopRequest $r): never
{
    scripts_begin($r, 'SCRIPTS_FILE_REMOVE');
    $c = scripts_template_file(scripts_param($r, 'filename'));
    scripts_write(function (PDO $db) use ($c) {
        if (!is_file($c['file'])) {
            throw new ShopAnswer('PHP_ERROR', 'There is no such file');
        }
        site_remove_tree($c['file']);
        site_attributes_move($db, $c['path'], null);
    });
}

// A PHP file by its bare name. The client sends "type" 0 for a page and 1 for a module when it adds one;
// a rename or removal sends the node's depth less one, which in this site's tree is 2 for both (pages and
// modules stand at depth 3): any type other than 0 and 1 finds the file by name. A page and a module never
// share a name, so the name alone is enough.
function scripts_php_file(string $type, string $name): array
{
    $name = site_name($name, 'PHP file');
    $page = site_page_file($name);
    $module = site_module_file($name);
    $isPage = $type === '0' || ($type !== '1' && is_file($page));
    return $isPage ? ['file' => $page, 'path' => "/$name.php", 'page' => true, 'name' => $name]
                   : ['file' => $module, 'path' => "/modules/$name.php", 'page' => false, 'name' => $name];
}

function scripts_php_add(ShopRequest $r): never
{
    scripts_begin($r, 'SCRIPTS_PHP_ADD');
    $type = scripts_param($r, 'type');
    if ($type !== '0' && $type !== '1') {
        site_refuse('the PHP file type "' . $type . '"');
    }
    $f = scripts_php_file($type, scripts_param($r, 'phpfile'));
    if ($f['page'] && strcasecmp($f['name'], 'images') === 0) {
        site_refuse('the page name "images" (the templates\' picture folders have it)');
    }
    scripts_write(function () use ($f) {
        if (is_file(site_page_file($f['name'])) || is_file(site_module_file($f['name']))) {
            throw new ShopAnswer('PHP_ERROR', 'A page or module has this name');
        }
        @mkdir(dirname($f['file']), 0777, true);
        site_write_file($f['file'], "<?php\n");
    });
}

function scripts_php_rename(ShopRequest $r): never
{
    scripts_begin($r, 'SCRIPTS_PHP_RENAME');
    $type = scripts_param($r, 'type');
    $was = scripts_php_file($type, scripts_param($r, 'was_phpfile'));
    $new = scripts_php_file($was['page'] ? '0' : '1', scripts_param($r, 'new_phpfile'));
    if ($new['page'] && strcasecmp($new['name'], 'images') === 0) {
        site_refuse('the page name "images"');
    }
    scripts_write(function (PDO $db) use ($was, $new) {
        if (!is_file($was['file'])) {
            throw new ShopAnswer('PHP_ERROR', 'There is no such PHP file');
        }
        $other = $new['page'] ? site_module_file($new['name']) : site_page_file($new['name']);
        if (is_file($other)) {
            throw new ShopAnswer('PHP_ERROR', 'A page or module has this name');
        }
        site_rename($was['file'], $new['file']);
        site_attributes_move($db, $was['path'], $new['path']);
        if ($was['page']) {
            // The page's HTML pages go with it in every template.
            foreach (site_list(site_folder() . '/templates') as $t) {
                $from = site_folder() . "/templates/$t/{$was['name']}";
                if (is_dir($from) && !is_link($from)) {
                    site_rename($from, site_folder() . "/templates/$t/{$new['name']}");
                    site_attributes_move($db, "/templates/$t/{$was['name']}", "/templates/$t/{$new['name']}");
                }
            }
        }
    });
}

function scripts_php_remove(ShopRequest $r): never
{
    scripts_begin($r, 'SCRIPTS_PHP_REMOVE');
    $f = scripts_php_file(scripts_param($r, 'type'), scripts_param($r, 'phpfile'));
    scripts_write(function (PDO $db) use ($f) {
        if (!is_file($f['file'])) {
            throw new ShopAnswer('PHP_ERROR', 'There is no such PHP file');
        }
        site_remove_tree($f['file']);
        site_attributes_move($db, $f['path'], null);
        if ($f['page']) {
            foreach (site_list(site_folder() . '/templates') as $t) {
                site_remove_tree(site_folder() . "/templates/$t/{$f['name']}");
                site_attributes_move($db, "/templates/$t/{$f['name']}", null);
            }
        }
    });
}

// The HTML page "name" of the PHP page "script" in the template.
function scripts_html_file(ShopRequest $r, string $nameParam): array
{
    $template = site_name(scripts_param($r, 'template'), 'template');
    $script = site_name(scripts_param($r, 'script'), 'page');
    $name = site_name(scripts_param($r, $nameParam), 'HTML page');
    return site_path("/templates/$template/$script/$name.htm", [KIND_HTML], 'HTML page')
        + ['template' => $template, 'script' => $script];
}

function scripts_html_add(ShopRequest $r): never
{
    scripts_begin($r, 'SCRIPTS_HTML_ADD');
    $c = scripts_html_file($r, 'htmlfile');
    scripts_write(function () use ($c) {
        if (!is_dir(site_template_folder($c['template'])) || !is_file(site_page_file($c['script']))) {
            throw new ShopAnswer('PHP_ERROR', 'There is no such template or page');
        }
        if (file_exists($c['file'])) {
            throw new ShopAnswer('PHP_ERROR', 'The page exists');
        }
        @mkdir(dirname($c['file']), 0777, true);
        site_write_file($c['file'], '');
    });
}

function scripts_html_rename(ShopRequest $r): never
{
    scripts_begin($r, 'SCRIPTS_HTML_RENAME');
    $was = scripts_html_file($r, 'was_htmlfile');
    $new = scripts_html_file($r, 'new_htmlfile');
    scripts_write(function (PDO $db) use ($was, $new) {
        site_rename($was['file'], $new['file']);
        site_attributes_move($db, $was['path'], $new['path']);
    });
}

function scripts_html_remove(ShopRequest $r): never
{
    scripts_begin($r, 'SCRIPTS_HTML_REMOVE');
    $c = scripts_html_file($r, 'htmlfile');
    scripts_write(function (PDO $db) use ($c) {
        if (!is_file($c['file'])) {
            throw new ShopAnswer('PHP_ERROR', 'There is no such page');
        }
        site_remove_tree($c['file']);
        site_attributes_move($db, $c['path'], null);
    });
}

// The topmost picture folders ("/images" and a template's "images") stay as they are.
function scripts_is_top_image_folder(array $c): bool
{
    $s = $c['segments'];
    return count($s) === 1 || ($s[0] === 'templates' && count($s) === 3);
}

function scripts_image_add(ShopRequest $r): never
{
    scripts_begin($r, 'SCRIPTS_IMAGE_ADD');
    $folder = site_path(scripts_param($r, 'folder'), [KIND_IMAGE_DIR], 'folder');
    if ($r->dataFile === null) {
        throw new ShopAnswer('PHP_ERROR', 'The request has no picture');
    }
    $name = site_name(basename(str_replace('\\', '/', (string)$r->dataFile['name'])), 'picture');
    $c = site_path($folder['path'] . '/' . $name, [KIND_IMAGE], 'picture');
    $bytes = site_image_bytes($name, $r->dataFile['path']);
    scripts_write(function () use ($folder, $c, $bytes) {
        if (!is_dir($folder['file'])) {
            throw new ShopAnswer('PHP_ERROR', 'There is no such folder');
        }
        if (is_dir($c['file'])) {
            throw new ShopAnswer('PHP_ERROR', 'A folder has this name');
        }
        site_write_file($c['file'], $bytes);
    });
}

function scripts_image_rename(ShopRequest $r): never
{
    scripts_begin($r, 'SCRIPTS_IMAGE_RENAME');
    $c = site_path(scripts_param($r, 'image'), [KIND_IMAGE], 'picture');
    $name = site_name(scripts_param($r, 'new_name'), 'picture');
    $new = site_path(dirname($c['path']) . '/' . $name, [KIND_IMAGE], 'picture');
    scripts_write(function (PDO $db) use ($c, $new) {
        if (!is_file($c['file'])) {
            throw new ShopAnswer('PHP_ERROR', 'There is no such picture');
        }
        site_rename($c['file'], $new['file']);
    });
}

function scripts_image_remove(ShopRequest $r): never
{
    scripts_begin($r, 'SCRIPTS_IMAGE_REMOVE');
    $c = site_path(scripts_param($r, 'image'), [KIND_IMAGE], 'picture');
    scripts_write(function () use ($c) {
        if (!is_file($c['file'])) {
            throw new ShopAnswer('PHP_ERROR', 'There is no such picture');
        }
        site_remove_tree($c['file']);
    });
}

function scripts_image_dir_add(ShopRequest $r): never
{
    scripts_begin($r, 'SCRIPTS_IMAGE_DIR_ADD');
    $c = site_path(scripts_param($r, 'folder'), [KIND_IMAGE_DIR], 'folder');
    if (scripts_is_top_image_folder($c)) {
        site_refuse('the folder "' . $c['path'] . '"');
    }
    scripts_write(function () use ($c) {
        if (!is_dir(dirname($c['file']))) {
            throw new ShopAnswer('PHP_ERROR', 'There is no such folder');
        }
        if (file_exists($c['file']) || !mkdir($c['file'])) {
            throw new ShopAnswer('PHP_ERROR', 'The folder cannot be made');
        }
    });
}

function scripts_image_dir_rename(ShopRequest $r): never
{
    scripts_begin($r, 'SCRIPTS_IMAGE_DIR_RENAME');
    $c = site_path(scripts_param($r, 'folder'), [KIND_IMAGE_DIR], 'folder');
    if (scripts_is_top_image_folder($c)) {
        site_refuse('renaming the folder "' . $c['path'] . '"');
    }
    $new = site_path(dirname($c['path']) . '/' . site_name(scripts_param($r, 'new_name'), 'folder'), [KIND_IMAGE_DIR], 'folder');
    scripts_write(function () use ($c, $new) {
        if (!is_dir($c['file']) || is_link($c['file'])) {
            throw new ShopAnswer('PHP_ERROR', 'There is no such folder');
        }
        site_rename($c['file'], $new['file']);
    });
}

function scripts_image_dir_remove(ShopRequest $r): never
{
    scripts_begin($r, 'SCRIPTS_IMAGE_DIR_REMOVE');
    $c = site_path(scripts_param($r, 'folder'), [KIND_IMAGE_DIR], 'folder');
    if (scripts_is_top_image_folder($c)) {
        site_refuse('removing the folder "' . $c['path'] . '"');
    }
    scripts_write(function () use ($c) {
        if (!is_dir($c['file']) || is_link($c['file'])) {
            throw new ShopAnswer('PHP_ERROR', 'There is no such folder');
        }
        site_remove_tree($c['file']);
    });
}

// "type" is "all" or a module's file name ("news.php"): the cached output of every module or of that one.
function scripts_cache_clear(ShopRequest $r): never
{
    scripts_begin($r, 'SCRIPTS_CAHCE_CLEAR');
    $type = scripts_param($r, 'type');
    if ($type !== 'all') {
        $module = site_name($type, 'module');
        if (site_extension($module) !== 'php') {
            site_refuse('the module "' . $type . '"');
        }
    }
    scripts_write(function () use ($type) {
        $folder = site_cache_folder();
        foreach (is_dir($folder) ? scandir($folder) : [] as $e) {
            if ($e[0] !== '.' && ($type === 'all' || $e === $type . '.html')) {
                @unlink("$folder/$e");
            }
        }
    });
}

// The console's tree of the shop's tables: the prefix, and one NODE per table, column, key folder and key.
function scripts_table_tree(ShopRequest $r): never
{
    scripts_begin($r, 'LOAD_TABLE_TREE');
    $doc = new DOMDocument('1.0', 'UTF-8');
    $root = $doc->appendChild($doc->createElement('DIRERADORA'));
    $root->setAttribute('DBNick', scriptsql_prefix());
    foreach (scriptsql_table_tree() as $node) {
        $e = $root->appendChild($doc->createElement('NODE'));
        foreach ($node as $name => $value) {
            $e->setAttribute($name, (string)$value);
        }
    }
    systalk_zip_result($doc);
}

// One query of the console: "SQL", rows from "from" (0 the first), at most "how" of them (capped). The
// rows as the packet of server/README.md ("Site scripts"), or "EMPTY".
function scripts_test_query(ShopRequest $r): never
{
    scripts_begin($r, 'TEST_QUERY_EXECUTE');
    $sql = scripts_param($r, 'SQL');
    $from = scriptsql_number($r->param('from'), 'start row', 0);
    $how = min(SCRIPTSQL_MAX_ROWS, max(1, scriptsql_number($r->param('how'), 'row count', 1000)));
    if (trim($sql) === '') {
        throw new ShopAnswer('SQL_ERROR', 'The query is empty');
    }
    $result = scriptsql_run($sql, $from, $how);
    if (isset($result['empty'])) {
        answer_return_value('EMPTY');
    }
    $name = md5(uniqid('', true));
    answer_bytes('ZIP_RESULT' . $name . zip_bytes([$name . '.xml' => systalk_wire_xml($result['rows'])]));
}

// The site's files that hold "keyword" ("sansitive" "True": in its case), with the passages around it.
function scripts_search_command(ShopRequest $r): never
{
    scripts_begin($r, 'SCRIPTS_SEARCH');
    $hits = scripts_search(scripts_param($r, 'keyword'), scripts_param($r, 'sansitive') === 'True');
    $doc = new DOMDocument('1.0', 'UTF-8');
    $root = $doc->appendChild($doc->createElement('DIRERADORA'));
    foreach ($hits as $hit) {
        $e = $root->appendChild($doc->createElement('FILE'));
        foreach ($hit as $name => $value) {
            $e->setAttribute($name, (string)$value);
        }
    }
    systalk_zip_result($doc);
}

// One page ("start=" n from 1, at most max_get_instr rows) of the table statistics, for SYS_TABLE_STAT.
function scripts_table_stat(ShopRequest $r): never
{
    scripts_begin($r, 'LOAD_TABLE_STAT');
    $start = max(1, (int)$r->option('start', '1'));
    $limit = $r->maxGetInstr > 0 ? $r->maxGetInstr : 3000;
    $all = scriptsql_table_stat();
    $doc = new DOMDocument('1.0', 'UTF-8');
    $root = $doc->appendChild($doc->createElement('ANSWER'));
    $table = systalk_table($doc, $root, 'SYS_TABLE_STAT', array_slice($all, $start - 1, $limit),
                           $start === 1 ? 'DeleteBefore' : null);
    $table->setAttribute('RowsCount', (string)count($all));
    systalk_zip_result($doc);
}

shop_run([
    'LOAD_SCRIPTS_TREE' => 'scripts_load_tree',
    'SCRIPTS_PHP_LOAD' => fn(ShopRequest $r) => scripts_load($r, 'SCRIPTS_PHP_LOAD', [KIND_PAGE, KIND_MODULE]),
    'SCRIPTS_HTML_LOAD' => fn(ShopRequest $r) => scripts_load($r, 'SCRIPTS_HTML_LOAD', [KIND_HTML]),
    'SCRIPTS_FILE_LOAD' => fn(ShopRequest $r) => scripts_load($r, 'SCRIPTS_FILE_LOAD', [KIND_CSS, KIND_JS]),
    'SCRIPTS_PHP_SAVE' => fn(ShopRequest $r) => scripts_save($r, 'SCRIPTS_PHP_SAVE', [KIND_PAGE, KIND_MODULE]),
    'SCRIPTS_HTML_SAVE' => fn(ShopRequest $r) => scripts_save($r, 'SCRIPTS_HTML_SAVE', [KIND_HTML]),
    'SCRIPTS_FILE_SAVE' => fn(ShopRequest $r) => scripts_save($r, 'SCRIPTS_FILE_SAVE', [KIND_CSS, KIND_JS]),
    'SCRIPTS_TEMPLATE_ADD' => 'scripts_template_add',
    'SCRIPTS_TEMPLATE_RENAME' => 'scripts_template_rename',
    'SCRIPTS_TEMPLATE_REMOVE' => 'scripts_template_remove',
    'SCRIPTS_FILE_ADD' => 'scripts_file_add',
    'SCRIPTS_FILE_RENAME' => 'scripts_file_rename',
    'SCRIPTS_FILE_REMOVE' => 'scripts_file_remove',
    'SCRIPTS_PHP_ADD' => 'scripts_php_add',
    'SCRIPTS_PHP_RENAME' => 'scripts_php_rename',
    'SCRIPTS_PHP_REMOVE' => 'scripts_php_remove',
    'SCRIPTS_HTML_ADD' => 'scripts_html_add',
    'SCRIPTS_HTML_RENAME' => 'scripts_html_rename',
    'SCRIPTS_HTML_REMOVE' => 'scripts_html_remove',
    'SCRIPTS_IMAGE_ADD' => 'scripts_image_add',
    'SCRIPTS_IMAGE_RENAME' => 'scripts_image_rename',
    'SCRIPTS_IMAGE_REMOVE' => 'scripts_image_remove',
    'SCRIPTS_IMAGE_DIR_ADD' => 'scripts_image_dir_add',
    'SCRIPTS_IMAGE_DIR_RENAME' => 'scripts_image_dir_rename',
    'SCRIPTS_IMAGE_DIR_REMOVE' => 'scripts_image_dir_remove',
    'SCRIPTS_CAHCE_CLEAR' => 'scripts_cache_clear',
    'LOAD_TABLE_TREE' => 'scripts_table_tree',
    'TEST_QUERY_EXECUTE' => 'scripts_test_query',
    'SCRIPTS_SEARCH' => 'scripts_search_command',
    'LOAD_TABLE_STAT' => 'scripts_table_stat',
]);
