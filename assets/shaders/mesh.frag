// A mesh's colour, lit and fogged by mesh.vert.
in vec4 vColor;

out vec4 fragColor;

void main() {
    fragColor = vColor;
}
