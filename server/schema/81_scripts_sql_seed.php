<?php
// The scripts window's look into the shop's database and site as operations with rights: the server
// console's query (TEST_QUERY_EXECUTE) is the administrators' alone (group 1 needs no right), the table tree
// and the statistics the managers' too, the search through the site's files also the guests' group, which
// reads the site's files already.
require_once __DIR__ . '/../system/core/lib/setdefine.php';

define_set($db, 'Скрипты сайта', 'TEST_QUERY_EXECUTE', 'Скрипты сайта: SQL-запрос к базе сайта', [],
           english: "Site scripts: SQL queries on the site's database");
define_set($db, 'Скрипты сайта', 'LOAD_TABLE_TREE', 'Скрипты сайта: таблицы базы сайта', [], [2],
           english: "Site scripts: the site database's tables");
define_set($db, 'Скрипты сайта', 'LOAD_TABLE_STAT', 'Скрипты сайта: статистика таблиц', [], [2],
           english: 'Site scripts: table statistics');
define_set($db, 'Скрипты сайта', 'SCRIPTS_SEARCH', 'Скрипты сайта: поиск по файлам сайта', [], [2, 3],
           english: "Site scripts: searching the site's files");
