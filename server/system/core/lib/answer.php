<?php
// The answers the client understands. Every answer is the body alone: no trailing byte, no markup.

// Thrown to end a request with an error keyword; the text, if any, follows one separator byte.
class ShopAnswer extends Exception
{
    public function __construct(public string $keyword, public ?string $text = null)
    {
        parent::__construct($keyword . ($text === null ? '' : ': ' . $text));
    }
}

function answer_bytes(string $bytes): never
{
    answer_sent(true);
    while (ob_get_level() > 0) {
        ob_end_clean();
    }
    if (!headers_sent()) {
        header('Content-Type: application/octet-stream');
        header('Content-Length: ' . strlen($bytes));
    }
    echo $bytes;
    exit(0);
}

// Whether the request has its answer (the one answer_bytes call a request makes).
function answer_sent(bool $now = false): bool
{
    static $sent = false;
    $sent = $sent || $now;
    return $sent;
}

// An error keyword, with its text when the keyword carries one ("SQL_ERROR", "PHP_ERROR", "BACKUP_...").
function answer_error(string $keyword, ?string $text = null): never
{
    answer_bytes($text === null ? $keyword : $keyword . ':' . to_wire($text));
}

function answer_query_execute(): never
{
    answer_bytes('QUERY_EXECUTE');
}

function answer_return_value(string $text): never
{
    answer_bytes('RETURN_VALUE:' . to_wire($text));
}

// Builds an archive in memory from name => bytes.
function zip_bytes(array $entries): string
{
    $file = tempnam(sys_get_temp_dir(), 'kshop');
    $zip = new ZipArchive();
    if ($zip->open($file, ZipArchive::CREATE | ZipArchive::OVERWRITE) !== true) {
        throw new ShopAnswer('PHP_ERROR', 'Cannot create an archive');
    }
    foreach ($entries as $name => $bytes) {
        $zip->addFromString((string)$name, $bytes);
    }
    if (count($entries) === 0) {
        // An empty archive is still an archive: libzip would not write one at all.
        $zip->addEmptyDir('.');
    }
    $zip->close();
    $bytes = file_get_contents($file);
    unlink($file);
    return $bytes;
}

// "ZIP_FILE" directly followed by the archive.
function answer_zip_file(array $entries): never
{
    answer_bytes('ZIP_FILE' . zip_bytes($entries));
}

// "ZIP_RESULT", a 32-character name and an archive holding name + ".xml" with the XML in the code page.
function answer_zip_result(string $xmlUtf8): never
{
    $name = md5(uniqid('', true));
    answer_bytes('ZIP_RESULT' . $name . zip_bytes([$name . '.xml' => to_wire($xmlUtf8)]));
}

// An XML answer document from a DOM, without a declaration.
function xml_text(DOMDocument $doc): string
{
    return $doc->saveXML($doc->documentElement);
}
