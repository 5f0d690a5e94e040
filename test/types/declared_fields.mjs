// Prints the properties of every interface a declaration file declares, one a line, as
// test/core/field_table_types_test.cpp compares them with the field table:
//   Interface extends Base
//   Interface.key type        (Interface.key? for an optional one)
// A type is given as the table knows it: `| undefined` dropped, a union of string literals as
// string (also through a type alias), a generic interface by its name alone, a type parameter by
// its default.
//   node declared_fields.mjs FILE.d.ts
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const ts = createRequire(import.meta.url)('typescript');

const path = process.argv[2];
const file = ts.createSourceFile(path, readFileSync(path, 'utf8'), ts.ScriptTarget.Latest, true);

// Type aliases by name, so that one standing for a union of string literals reads as string.
const aliases = new Map(file.statements.filter(ts.isTypeAliasDeclaration).map((a) => [a.name.text, a.type]));

function typeText(node, defaults) {
  if (ts.isUnionTypeNode(node)) {
    const kept = node.types.filter((t) => t.kind !== ts.SyntaxKind.UndefinedKeyword);
    if (kept.length === 1) return typeText(kept[0], defaults);
    if (kept.every((t) => ts.isLiteralTypeNode(t) && ts.isStringLiteral(t.literal))) return 'string';
    return kept.map((t) => typeText(t, defaults)).join(' | ');
  }
  if (ts.isArrayTypeNode(node)) return `${typeText(node.elementType, defaults)}[]`;
  if (ts.isTypeReferenceNode(node)) {
    const name = node.typeName.getText(file);
    if (aliases.has(name)) return typeText(aliases.get(name), defaults);
    return defaults.has(name) ? defaults.get(name) : name;
  }
  return node.getText(file);
}

const lines = [];
for (const statement of file.statements) {
  if (!ts.isInterfaceDeclaration(statement)) continue;
  const name = statement.name.text;
  const defaults = new Map((statement.typeParameters ?? []).map((p) => [p.name.text, p.default ? typeText(p.default, new Map()) : p.name.text]));
  for (const clause of statement.heritageClauses ?? []) {
    for (const base of clause.types) lines.push(`${name} extends ${base.expression.getText(file)}`);
  }
  for (const member of statement.members) {
    if (!ts.isPropertySignature(member)) continue;
    lines.push(`${name}.${member.name.getText(file)}${member.questionToken ? '?' : ''} ${typeText(member.type, defaults)}`);
  }
}
process.stdout.write(`${lines.join('\n')}\n`);
