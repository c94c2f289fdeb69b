<?php
// One request of the client, read from its multipart body: the text fields, the transfer limits, the
// command options, and the zipped parts (string_file, xml_file, zip_files) and data_file.

class ShopRequest
{
    public string $login = '';     // UTF-8
    public string $pass = '';      // the password digest as sent
    public string $command = '';
    public string $options = '';   // the command_options text (UTF-8)
    public int $maxGetInstr = 0;
    public int $maxPostInstr = 0;
    public int $maxFileSize = 0;
    public array $params = [];     // name => value (UTF-8) from string_file
    public ?string $xml = null;    // the XML body in UTF-8, from xml_file
    public ?array $dataFile = null; // ['name' => ..., 'bytes' => ...]
    public array $zipFiles = [];   // entry name => bytes, from zip_files
    public ?array $user = null;    // the users row once logged in

    public static function fromPost(): ShopRequest
    {
        $r = new ShopRequest();
        $r->login = from_wire((string)($_POST['login'] ?? ''));
        $r->pass = strtolower((string)($_POST['pass'] ?? ''));
        $r->command = from_wire((string)($_POST['command'] ?? ''));
        $r->options = from_wire((string)($_POST['command_options'] ?? ''));
        $r->maxGetInstr = (int)($_POST['max_get_instr'] ?? 0);
        $r->maxPostInstr = (int)($_POST['max_post_instr'] ?? 0);
        $r->maxFileSize = (int)($_POST['max_size_file'] ?? 0);
        if (($part = self::upload('string_file')) !== null) {
            $text = self::zipEntry($part, 'SomeData.txt');
            $r->params = self::parseParams(from_wire($text));
        }
        if (($part = self::upload('xml_file')) !== null) {
            $r->xml = from_wire(self::zipEntry($part, 'SomeData.xml'));
        }
        if (($part = self::upload('zip_files')) !== null) {
            $r->zipFiles = self::zipEntries($part);
        }
        if (($part = self::upload('data_file')) !== null) {
            $r->dataFile = ['name' => $part['name'], 'bytes' => file_get_contents($part['tmp_name'])];
        }
        return $r;
    }

    // One value of the command options ("name=value&..."), URL-decoded.
    public function option(string $name, ?string $default = null): ?string
    {
        parse_str($this->options, $values);
        return isset($values[$name]) && is_string($values[$name]) ? $values[$name] : $default;
    }

    public function param(string $name, ?string $default = null): ?string
    {
        return $this->params[$name] ?? $default;
    }

    // The XML body as a document; the client sends it in its code page without a declaration.
    public function xmlDocument(): DOMDocument
    {
        if ($this->xml === null) {
            throw new ShopAnswer('PHP_ERROR', 'The request has no XML body');
        }
        $doc = new DOMDocument();
        if (!@$doc->loadXML('<?xml version="1.0" encoding="UTF-8"?>' . $this->xml)) {
            throw new ShopAnswer('PHP_ERROR', 'The XML body is not well-formed');
        }
        return $doc;
    }

    private static function upload(string $name): ?array
    {
        $f = $_FILES[$name] ?? null;
        if (!is_array($f) || is_array($f['error'])) {
            return null;
        }
        if ($f['error'] !== UPLOAD_ERR_OK) {
            throw new ShopAnswer('PHP_ERROR', "The part $name did not arrive (upload error {$f['error']})");
        }
        return $f;
    }

    private static function openZip(array $part): ZipArchive
    {
        $zip = new ZipArchive();
        if ($zip->open($part['tmp_name'], ZipArchive::RDONLY) !== true) {
            throw new ShopAnswer('PHP_ERROR', 'A request part is not a ZIP archive');
        }
        return $zip;
    }

    private static function zipEntry(array $part, string $entry): string
    {
        $zip = self::openZip($part);
        $bytes = $zip->getFromName($entry);
        $zip->close();
        if ($bytes === false) {
            throw new ShopAnswer('PHP_ERROR', "The archive has no entry $entry");
        }
        return $bytes;
    }

    private static function zipEntries(array $part): array
    {
        $zip = self::openZip($part);
        $entries = [];
        for ($i = 0; $i < $zip->numFiles; $i++) {
            $name = $zip->getNameIndex($i);
            if ($name !== false && !str_ends_with($name, '/')) {
                $entries[$name] = $zip->getFromIndex($i);
            }
        }
        $zip->close();
        return $entries;
    }

    // The lines joined by "&", a line quoted in double quotes (inner quotes doubled) when it holds a
    // blank or less, a quote or "&"; each line is name=value with the value URL-encoded.
    public static function parseParams(string $text): array
    {
        $lines = [];
        $i = 0;
        $n = strlen($text);
        while ($i < $n) {
            if ($text[$i] === '"') {
                $line = '';
                $i++;
                while ($i < $n) {
                    if ($text[$i] === '"') {
                        if ($i + 1 < $n && $text[$i + 1] === '"') {
                            $line .= '"';
                            $i += 2;
                            continue;
                        }
                        $i++;
                        break;
                    }
                    $line .= $text[$i++];
                }
                $lines[] = $line;
                while ($i < $n && $text[$i] !== '&') {
                    $i++;
                }
            } else {
                $end = strpos($text, '&', $i);
                $end = $end === false ? $n : $end;
                $lines[] = substr($text, $i, $end - $i);
                $i = $end;
            }
            $i++; // the "&"
        }
        $params = [];
        foreach ($lines as $line) {
            $eq = strpos($line, '=');
            if ($eq === false) {
                $params[$line] = '';
            } else {
                $params[substr($line, 0, $eq)] = urldecode(substr($line, $eq + 1));
            }
        }
        return $params;
    }
}
