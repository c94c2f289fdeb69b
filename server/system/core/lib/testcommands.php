<?php
// Commands served only while the test switch file exists: they show the tests what the server read, send
// rows back the way table answers do, and fail the ways a script can.

function test_commands(): array
{
    return [
        // Everything the request carried, as XML after RETURN_VALUE.
        'TEST_ECHO' => function (ShopRequest $r) {
            $doc = new DOMDocument();
            $root = $doc->appendChild($doc->createElement('ECHO'));
            $root->setAttribute('login', $r->login);
            $root->setAttribute('pass', $r->pass);
            $root->setAttribute('command', $r->command);
            $root->setAttribute('options', $r->options);
            $root->setAttribute('max_get_instr', (string)$r->maxGetInstr);
            $root->setAttribute('max_post_instr', (string)$r->maxPostInstr);
            $root->setAttribute('max_size_file', (string)$r->maxFileSize);
            $root->setAttribute('user_id', (string)$r->user['id']);
            $q = shop_db()->prepare('SELECT last_request FROM user_activity WHERE user_id = ?');
            $q->execute([$r->user['id']]);
            $root->setAttribute('last_request', (string)$q->fetchColumn());
            foreach ($r->params as $name => $value) {
                $p = $root->appendChild($doc->createElement('PARAM'));
                $p->setAttribute('name', (string)$name);
                $p->setAttribute('value', $value);
            }
            if ($r->xml !== null) {
                $root->appendChild($doc->createElement('XML'))->appendChild($doc->createTextNode($r->xml));
            }
            if ($r->dataFile !== null) {
                $f = $root->appendChild($doc->createElement('DATA_FILE'));
                $f->setAttribute('name', $r->dataFile['name']);
                $f->setAttribute('md5', md5_file($r->dataFile['path']));
            }
            foreach ($r->zipFiles as $name => $bytes) {
                $f = $root->appendChild($doc->createElement('ZIP_FILE'));
                $f->setAttribute('name', (string)$name);
                $f->setAttribute('md5', md5($bytes));
            }
            answer_return_value(xml_text($doc));
        },
        // Fails on purpose, as the parameter "kind" says: a PHP warning, an exception, or a fatal error.
        'TEST_FAIL' => function (ShopRequest $r) {
            switch ($r->param('kind')) {
                case 'warning':
                    file_get_contents('/nonexistent/kshop-no-such-file');
                    break;
                case 'exception':
                    throw new RuntimeException('kshop-thrown-on-purpose in ' . __FILE__);
                case 'fatal':
                    ini_set('memory_limit', '16M');
                    str_repeat('x', 64 * 1024 * 1024);
                    break;
            }
            answer_query_execute();
        },
        // The ROWs of the XML body's first COMMAND as a TABLE answer named by the option "table", with
        // the option "command" ("DeleteBefore", "PartInsert") as its Command.
        'TEST_TABLE' => function (ShopRequest $r) {
            $in = $r->xmlDocument();
            $doc = new DOMDocument();
            $root = $doc->appendChild($doc->createElement('ANSWER'));
            $table = $root->appendChild($doc->createElement('TABLE'));
            $table->setAttribute('Name', (string)$r->option('table', ''));
            if (($command = $r->option('command')) !== null) {
                $table->setAttribute('Command', $command);
            }
            foreach ($in->getElementsByTagName('ROW') as $row) {
                $out = $table->appendChild($doc->createElement('ROW'));
                foreach ($row->attributes as $a) {
                    $out->setAttribute($a->name, $a->value);
                }
            }
            answer_zip_result(xml_text($doc));
        },
    ];
}
